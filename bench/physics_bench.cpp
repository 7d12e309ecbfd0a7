// What our physics layer costs over bare Box2D: the same busy scene (walls,
// ramps, 39 dynamic balls and boxes, three pendulums, a pass-through block,
// a bouncer and a pusher with collision listeners) stepped 240 times, once
// through engine::Physics on display objects and once with Box2D alone doing
// the same listener work. PhysicsLayerOverhead runs both in turn and reports
// the ratio; the other two time each alone.
#include <benchmark/benchmark.h>

#include <box2d/box2d.h>

#include <any>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/display/display.h"
#include "engine/physics/physics.h"
#include "engine/storage/folders.h"
#include "engine/trace/trace.h"

namespace {

// Both runs read this count, so they cover equal game time: at the 1/60 s that BareRun passes to
// Box2D, 240 steps are 4 s.
constexpr int kSteps = 240;  // four seconds of play
constexpr float kUnits = engine::kUnitsPerMetre;
constexpr float kPi = 3.14159265358979f;

// LayerRun keeps the tag in a display object's user data, BareRun as an integer in the fixture's.
// None has to stay first, with the value 0: a fixture whose user data nobody sets, such as a
// pendulum's pin, then reads as None.
enum class Tag { None, Ball, Spill, Bouncer, Pusher };

// One body in display units and degrees, with x and y at its centre and y growing downwards. The
// defaults describe a static, untagged box, so busyScene names only what differs. With a positive
// radius, width and height only size LayerRun's rectangle and BareRun passes over them.
struct Piece {
  engine::BodyType type = engine::BodyType::Static;
  Tag tag = Tag::None;
  float x = 0, y = 0, width = 0, height = 0, degrees = 0;
  float radius = 0;  // a circle when positive
  float friction = 0.3f, bounce = 0.2f;
};

// x and y are the pivot. The bob starts level with it, length units to the right, so gravity sets
// it swinging from the first step.
struct Pendulum {
  float x = 0, y = 0, length = 0, radius = 0;
};

struct Scene {
  std::vector<Piece> pieces;
  std::vector<Pendulum> pendulums;
};

// Builds the layout from fixed arithmetic with no random numbers, so each run starts from the same
// pieces in the same order.
Scene busyScene() {
  using engine::BodyType;
  Scene s;
  auto wall = [&](float x, float y, float w, float h) {
    s.pieces.push_back({.x = x, .y = y, .width = w, .height = h, .friction = 1});
  };
  wall(17, 210, 3, 265);
  wall(463, 210, 3, 265);
  wall(240, 341, 450, 3);
  wall(240, 76, 450, 3);
  // Gives ramps at y 150, 195, 240 and 285, leaning in turn. A left one spans about x 62 to 258
  // with its right end lower, a right one about 222 to 418 with its left end lower, so what rolls
  // off one drops onto the next.
  for (int i = 0; i < 4; ++i) {
    const bool left = i % 2 == 0;
    s.pieces.push_back({.x = left ? 160.0f : 320.0f, .y = 150 + 45 * static_cast<float>(i), .width = 200,
                        .height = 6, .degrees = left ? 12.0f : -12.0f, .friction = 1});
  }
  s.pieces.push_back({.tag = Tag::Spill, .x = 240, .y = 322, .width = 80, .height = 6, .friction = 100});
  s.pieces.push_back({.tag = Tag::Bouncer, .x = 60, .y = 332, .width = 40, .height = 6, .friction = 1, .bounce = 1});
  s.pieces.push_back({.tag = Tag::Pusher, .x = 420, .y = 322, .width = 30, .height = 30, .friction = 1});
  // Every third piece is a box, which makes 12 boxes and 24 balls; the three bobs bring the
  // dynamic bodies to 39. x runs from 40 to 442.5, inside the side walls. Boxes carry no tag, so
  // the spill block holds them up and the pusher leaves them alone.
  for (int i = 0; i < 36; ++i) {
    const float x = 40 + 11.5f * static_cast<float>(i), y = 95 + 12 * static_cast<float>(i % 3);
    if (i % 3 == 2) {
      s.pieces.push_back({.type = BodyType::Dynamic, .x = x, .y = y, .width = 10, .height = 10,
                          .degrees = 10 * static_cast<float>(i)});
    } else {
      // Radii run from 4 to 7: i = 0 gives 4, i = 7 gives 7.
      const float r = 4 + static_cast<float>(i % 4);
      s.pieces.push_back({.type = BodyType::Dynamic, .tag = Tag::Ball, .x = x, .y = y, .width = 2 * r,
                          .height = 2 * r, .radius = r, .friction = 1, .bounce = 0});
    }
  }
  for (int i = 0; i < 3; ++i) s.pendulums.push_back({110 + 130 * static_cast<float>(i), 110, 40, 9});
  return s;
}

// --- Through our layer ----------------------------------------------------

struct LayerRun {
  engine::Folders folders{VIMBREL_SOURCE_RESOURCES, VIMBREL_SOURCE_RESOURCES};
  engine::Trace trace;
  // Built from folders and trace, so both must be declared above it.
  engine::Display display{folders, trace};
  engine::Physics physics;
  // Listener calls that did something; both runs count the same things.
  int reports = 0;
  int bounces = 0;

  explicit LayerRun(const Scene& scene) {
    physics.setGravity(0, 9.8f);
    physics.start();
    engine::Group& group = display.newGroup();
    std::vector<Tag> tags;
    for (const Piece& p : scene.pieces) {
      // The body definition below is given no position or angle, only the rectangle is, so the
      // rectangle is placed and turned before addBody sees it.
      engine::Rect& r = display.newRect(group, p.x, p.y, p.width, p.height);
      r.setRotation(p.degrees);
      // Must be stored as a Tag exactly: tagOf casts to that type and reads anything else as None.
      r.userData() = p.tag;
      engine::BodyDef def{.type = p.type, .friction = p.friction, .bounce = p.bounce};
      if (p.radius > 0) def.shapes = {engine::circleShape(p.radius)};
      const engine::BodyId body = physics.addBody(r, def);
      listen(body, p.tag);
    }
    for (const Pendulum& p : scene.pendulums) {
      engine::Rect& anchor = display.newRect(group, p.x, p.y, 10, 10);
      const engine::BodyId a =
          physics.addBody(anchor, {.type = engine::BodyType::Static, .shapes = {engine::circleShape(5)}});
      engine::Rect& bob = display.newRect(group, p.x + p.length, p.y, 2 * p.radius, 2 * p.radius);
      bob.userData() = Tag::Ball;
      // Type, friction and density are left to BodyDef's defaults here, while BareRun writes them
      // out by hand. A change to those defaults has to be carried over there, or the two scenes
      // drift apart.
      const engine::BodyId b = physics.addBody(bob, {.shapes = {engine::circleShape(p.radius)}, .bounce = 0});
      physics.addPivotJoint(a, b, {p.x, p.y});
      listen(b, Tag::Ball);
    }
  }

  static Tag tagOf(const engine::DisplayObject& o) {
    // The pointer form of any_cast gives null instead of throwing when the user data is empty, as
    // it is for a pendulum's anchor.
    const Tag* tag = std::any_cast<Tag>(&o.userData());
    return tag ? *tag : Tag::None;
  }

  // The listeners capture this, so a LayerRun must stay at its address once built. What is counted
  // here has to match BareReports, or the two runs no longer do the same work.
  void listen(engine::BodyId body, Tag tag) {
    switch (tag) {
      case Tag::Ball:
        // Two balls that touch each have this listener, so the pair counts twice, as in
        // BareReports::report.
        physics.addCollisionListener(body, [this](const engine::Collision& c) {
          ++reports;
          if (tagOf(c.otherObject) == Tag::Bouncer) ++bounces;  // the bounce cue
        });
        break;
      case Tag::Spill:
        physics.addPreCollisionListener(body, [this](engine::PreCollision& c) {
          if (tagOf(c.otherObject) == Tag::Ball) {
            ++reports;
            c.disable();
          }
        });
        break;
      case Tag::Pusher:
        physics.addCollisionListener(body, [this](const engine::Collision& c) {
          if (tagOf(c.otherObject) == Tag::Ball) physics.applyForce(c.other, 5, 0, c.otherObject.x(), c.otherObject.y());
        });
        break;
      case Tag::None:
      // A bouncer needs no listener of its own, since the ball that hits it counts the bounce.
      case Tag::Bouncer: break;
    }
  }

  void run() {
    for (int i = 0; i < kSteps; ++i) physics.step();
  }
};

// --- Box2D alone, doing the same work ---------------------------------------

class BareReports final : public b2ContactListener {
 public:
  int reports = 0;
  int bounces = 0;

  static Tag tagOf(b2Fixture* f) { return static_cast<Tag>(f->GetUserData().pointer); }

  void BeginContact(b2Contact* c) override { report(c); }
  void EndContact(b2Contact* c) override { report(c); }
  // Box2D calls this in each step that a touching pair would be solved, and a disabled contact is
  // enabled again in the next. The block therefore has to disable it every time, and reports grows
  // with each step a ball spends inside.
  void PreSolve(b2Contact* c, const b2Manifold*) override {
    const Tag a = tagOf(c->GetFixtureA()), b = tagOf(c->GetFixtureB());
    if ((a == Tag::Spill && b == Tag::Ball) || (b == Tag::Spill && a == Tag::Ball)) {
      ++reports;
      c->SetEnabled(false);
    }
  }

 private:
  // Box2D decides which fixture is A and which is B, so each pairing is tested both ways round. It
  // runs for the beginning and the end of a contact alike, so a ball is pushed at both.
  void report(b2Contact* c) {
    const Tag a = tagOf(c->GetFixtureA()), b = tagOf(c->GetFixtureB());
    // Adds 2 for two balls, 1 for a ball against a wall and 0 for a box against a wall.
    reports += (a == Tag::Ball) + (b == Tag::Ball);  // each ball hears it
    if ((a == Tag::Ball && b == Tag::Bouncer) || (b == Tag::Ball && a == Tag::Bouncer)) ++bounces;
    if (a == Tag::Pusher && b == Tag::Ball) push(c->GetFixtureB()->GetBody());
    if (b == Tag::Pusher && a == Tag::Ball) push(c->GetFixtureA()->GetBody());
  }
  // The force goes through the body's origin, a ball's centre, so it adds no spin; true wakes a
  // sleeping body.
  static void push(b2Body* body) { body->ApplyForce(b2Vec2(5, 0), body->GetPosition(), true); }
};

struct BareRun {
  b2World world{b2Vec2(0, 9.8f)};
  BareReports listener;
  // Lets stepScene and PhysicsLayerOverhead read run.reports in the same way for either kind of
  // run.
  const int& reports = listener.reports;

  explicit BareRun(const Scene& scene) {
    world.SetContactListener(&listener);
    for (const Piece& p : scene.pieces) {
      b2BodyDef bd;
      bd.type = p.type == engine::BodyType::Dynamic ? b2_dynamicBody : b2_staticBody;
      // Box2D works in metres and radians, so lengths are divided by kUnits and degrees converted:
      // a ramp's 12 degrees become about 0.209.
      bd.position.Set(p.x / kUnits, p.y / kUnits);
      bd.angle = p.degrees * kPi / 180;
      b2Body* body = world.CreateBody(&bd);
      // Both shapes are declared outside the branch because fd keeps only a pointer to the chosen
      // one. CreateFixture clones it, so they may go at the end of the loop body.
      b2CircleShape circle;
      b2PolygonShape box;
      b2FixtureDef fd;
      if (p.radius > 0) {
        circle.m_radius = p.radius / kUnits;
        fd.shape = &circle;
      } else {
        // SetAsBox takes half sizes: a ramp of 200 by 6 units is passed as 100 by 3, in metres.
        box.SetAsBox(p.width / kUnits / 2, p.height / kUnits / 2);
        fd.shape = &box;
      }
      fd.density = 1;
      fd.friction = p.friction;
      fd.restitution = p.bounce;
      fd.userData.pointer = static_cast<uintptr_t>(p.tag);
      body->CreateFixture(&fd);
    }
    for (const Pendulum& p : scene.pendulums) {
      b2BodyDef ad;
      ad.position.Set(p.x / kUnits, p.y / kUnits);
      b2Body* anchor = world.CreateBody(&ad);
      b2CircleShape pin;
      pin.m_radius = 5 / kUnits;
      b2FixtureDef pd;
      pd.shape = &pin;
      pd.density = 1;
      pd.friction = 0.3f;
      pd.restitution = 0.2f;
      anchor->CreateFixture(&pd);
      b2BodyDef bd;
      bd.type = b2_dynamicBody;
      bd.position.Set((p.x + p.length) / kUnits, p.y / kUnits);
      b2Body* bob = world.CreateBody(&bd);
      b2CircleShape ball;
      ball.m_radius = p.radius / kUnits;
      b2FixtureDef fd;
      fd.shape = &ball;
      fd.density = 1;
      fd.friction = 0.3f;
      fd.restitution = 0;
      fd.userData.pointer = static_cast<uintptr_t>(Tag::Ball);
      bob->CreateFixture(&fd);
      b2RevoluteJointDef jd;
      // Works out each body's local anchor from where the bodies are now, so both must already be
      // in place.
      jd.Initialize(anchor, bob, b2Vec2(p.x / kUnits, p.y / kUnits));
      world.CreateJoint(&jd);
    }
  }

  void run() {
    for (int i = 0; i < kSteps; ++i) world.Step(1.0f / 60, 8, 3);
  }
};

// Run needs a constructor from a Scene, run() and reports. Stepping changes the world, so each
// iteration builds a fresh one, with building and tearing down kept out of the timing.
template <class Run>
void stepScene(benchmark::State& state) {
  const Scene scene = busyScene();
  for (auto _ : state) {
    state.PauseTiming();
    auto run = std::make_unique<Run>(scene);
    state.ResumeTiming();
    run->run();
    benchmark::DoNotOptimize(run->reports);
    state.PauseTiming();
    // Destroyed here, while the clock is paused; left to the end of the loop body, the teardown
    // would be timed.
    run.reset();
    state.ResumeTiming();
  }
  // The total of steps over all iterations, which kIsRate divides by the measured time: 10
  // iterations make 2400 steps.
  state.counters["steps"] = benchmark::Counter(static_cast<double>(kSteps) * static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate);
}

void BareBox2dBusyScene(benchmark::State& state) { stepScene<BareRun>(state); }
BENCHMARK(BareBox2dBusyScene)->Unit(benchmark::kMillisecond);

void LayerBusyScene(benchmark::State& state) { stepScene<LayerRun>(state); }
BENCHMARK(LayerBusyScene)->Unit(benchmark::kMillisecond);

// Both in turn, so that both see the same machine state; the ratio is the
// layer's overhead.
void PhysicsLayerOverhead(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const Scene scene = busyScene();
  double bare = 0, layer = 0;
  long bareReports = 0, layerReports = 0;
  for (auto _ : state) {
    {
      // A scope of its own, so the bare world is gone before the layer's is built. The clock
      // starts after construction and stops before destruction.
      BareRun run(scene);
      const auto start = Clock::now();
      run.run();
      bare += std::chrono::duration<double>(Clock::now() - start).count();
      bareReports += run.reports;
    }
    {
      LayerRun run(scene);
      const auto start = Clock::now();
      run.run();
      layer += std::chrono::duration<double>(Clock::now() - start).count();
      layerReports += run.reports;
    }
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["bare_ms"] = bare / n * 1e3;
  state.counters["layer_ms"] = layer / n * 1e3;
  // With 10 ms bare and 12 ms through the layer this gives 20; a negative figure means the layer's
  // runs were the quicker.
  state.counters["overhead_pct"] = (layer / bare - 1) * 100;
  // Both scenes must actually collide and report, or the comparison is empty.
  state.counters["bare_reports"] = static_cast<double>(bareReports) / n;
  state.counters["layer_reports"] = static_cast<double>(layerReports) / n;
}
// The time the library prints for this one includes building and destroying both scenes; the
// counters hold the stepping alone.
BENCHMARK(PhysicsLayerOverhead)->Unit(benchmark::kMillisecond);

}  // namespace
