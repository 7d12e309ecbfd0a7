// The active pieces: wrecking ball, spill, explosive barrel, see-saw, piston.
#include <algorithm>
#include <cmath>
#include <memory>

#include "app/game.h"
#include "engine/display/display.h"
#include "engine/runtime/engine.h"
#include "play/add_object.h"
#include "play/level_builder.h"
#include "play/piece.h"
#include "play/piece_kinds.h"
#include "play/piston_power.h"

namespace vimbrel {
namespace {

constexpr double kDegrees = 180.0 / 3.14159265358979323846;

float f(double v) { return static_cast<float>(v); }

/// The angle of a vector in whole degrees, rounded up, as the pieces turn by it.
double ceilAngle(double dy, double dx) { return std::ceil(std::atan2(dy, dx) * kDegrees); }

/// A distance between two object positions rounded up to a whole number.
/// Positions are floats, so two points 100 apart can measure 100.00001;
/// that float noise must not round up to 101.
double ceilDistance(double dx, double dy) { return std::ceil(std::hypot(dx, dy) - 1e-3); }

}  // namespace

void AddObject::addWreckingBall(engine::Group& group, double anchorX, double anchorY, double ballX,
                                double ballY, double width, double height, double /*swing*/, int /*flag*/,
                                nlohmann::json& /*design*/, int index) {
  if (index == 1) {
    // What earlier levels left in the tables goes now.
    for (auto* table : {&bass, &ball, &connectionT}) {
      for (auto& [i, handle] : *table) {
        if (auto* object = handle.get()) object->removeSelf();
      }
      table->clear();
    }
  }
  auto& display = game_.engine.display();

  engine::Image& anchor = display.newImage(group, "assets/wreckingBall.png", 20, 10);
  anchor.setFillColor(kBlack);
  anchor.setScale(1, -1);
  anchor.setPosition(f(anchorX), f(anchorY));
  makePiece(anchor, pieceKind(Kind::Wrecking).tag, index).striker = strikerName(Kind::Wrecking, index);
  const engine::BodyId anchorBody = physics().addBody(
      anchor, {.type = engine::BodyType::Static, .shapes = {engine::circleShape(5)}, .friction = 1, .bounce = 0});
  bass[index] = anchor.handle();

  engine::Image& weight = display.newImage(group, "assets/circle2.png", f(width), f(height));
  weight.setFillColor(kBlack);
  weight.setPosition(f(ballX), f(ballY));
  makePiece(weight, pieceKind(Kind::Wrecking).tag, index).striker = strikerName(Kind::Wrecking, index);
  const engine::BodyId ballBody = physics().addBody(weight, roundPieceBody(width, 50));
  ball[index] = weight.handle();

  // The rod hangs from the anchor's centre and reaches the ball's; at least
  // 1 long, so a ball placed on its anchor still has a rod with a body.
  const double length = std::max(1.0, std::ceil(std::hypot(ballX - anchorX, ballY - anchorY)));
  engine::Rect& rod = display.newRect(group, 0, 0, 3, f(length));
  rod.setFillColor(kBlack);
  rod.setAnchor(0.5f, 0);
  rod.setPosition(f(anchorX), f(anchorY));
  rod.setRotation(f(ceilAngle(anchorY - ballY, anchorX - ballX) + 90));
  makePiece(rod, pieceKind(Kind::Wrecking).tag, index).striker = strikerName(Kind::Wrecking, index);
  const engine::BodyId rodBody = physics().addBody(rod, {.type = engine::BodyType::Dynamic, .friction = 1});
  connectionT[index] = rod.handle();

  LevelAttempt& attempt = *game_.attempt;
  attempt.pivotJoint = physics().addPivotJoint(ballBody, rodBody, {f(ballX), f(ballY)});
  attempt.pivotJoint2 = physics().addPivotJoint(anchorBody, rodBody, {f(anchorX), f(anchorY)});
}

void AddObject::addSpill(engine::Group& group, double x, double y, double width, double height,
                         nlohmann::json& design, int index) {
  engine::Rect& spill = game_.engine.display().newRect(group, f(x), f(y), f(width), f(height));
  spill.setFillColor(kPieceYellow);
  spill.setStroke(kBlack, 1);
  makePiece(spill, pieceKind(Kind::Spill).tag, index);
  addPieceBody(pieceKind(Kind::Spill), spill);
  if (game_.debug) game_.levelBuilder.attachEditing(spill, design, pieceKind(Kind::Spill));
}

void AddObject::addExplosion(engine::Group& group, double x, double y, double width, double height, int /*flag*/,
                             nlohmann::json& design, int index) {
  engine::Image& barrel = game_.engine.display().newImage(group, "assets/explosive.png", f(width), f(height));
  barrel.setPosition(f(x), f(y));
  makePiece(barrel, pieceKind(Kind::Explosion).tag, index).striker = strikerName(Kind::Explosion, index);
  addPieceBody(pieceKind(Kind::Explosion), barrel);
  if (game_.debug) game_.levelBuilder.attachEditing(barrel, design, pieceKind(Kind::Explosion));
}

void AddObject::startExplosionSweep(engine::Group& group, engine::Handle<engine::DisplayObject> barrelHandle) {
  struct Sweep {
    double angle = 0;
    bool near = true;
    engine::Handle<engine::DisplayObject> probe;
    engine::Handle<engine::DisplayObject> rock;
    engine::ListenerId listener = 0;
  };
  auto sweep = std::make_shared<Sweep>();
  engine::Handle<engine::Group> scene = group.groupHandle();
  Game& game = game_;
  // Runs from the frame listeners, outside the physics step, so it may make bodies.
  sweep->listener = game_.engine.frameListeners().add([&game, sweep, scene, barrelHandle] {
    auto& frames = game.engine.frameListeners();
    engine::DisplayObject* barrel = barrelHandle.get();
    engine::Group* into = scene.get();
    if (!barrel || !into) {
      frames.remove(sweep->listener);
      return;
    }
    auto& physics = game.engine.physics();
    auto& display = game.engine.display();
    sweep->angle += 15;
    if (sweep->angle >= 380) {
      frames.remove(sweep->listener);
      physics.clearListeners(physics.bodyOf(*barrel));
      return;
    }
    barrel->setFillColor(kBlack);
    if (!sweep->probe) {
      engine::Image& probe = display.newImage(*into, "assets/circle2.png", barrel->width(), barrel->height());
      probe.setVisible(false);
      makePiece(probe, "non-circle", 0);
      probe.setPosition(barrel->x(), barrel->y());
      physics.addBody(probe, {.type = engine::BodyType::Static,
                              .shapes = {engine::circleShape(f(roundBodyRadius(barrel->width())))},
                              .friction = 1, .bounce = 0});
      sweep->probe = probe.handle();
      barrel->toFront();
    }
    engine::DisplayObject* probe = sweep->probe.get();
    if (!probe) return;
    const double a = sweep->angle / kDegrees;
    const double bx = barrel->x(), by = barrel->y();
    probe->setPosition(f(bx + 100 * std::cos(a)), f(by + 100 * std::sin(a)));

    const auto hit = physics.rayCast({f(bx), f(by)}, {probe->x(), probe->y()});
    if (!hit) return;
    const std::string& tag = tagOf(*hit->object);
    const bool open = hit->object == probe || hit->object == sweep->rock.get() || tag == "man" || tag == "man2";
    if (!open) return;  // a solid piece shields what lies behind it

    const double px = probe->x(), py = probe->y();
    const double turn = ceilAngle(by - py, bx - px) + 90;
    const double length = ceilDistance(bx - px, by - py);
    engine::Image& ray = display.newImage(*into, "assets/explosion.png", 10, f(length));
    ray.setFillColor(kBlack);
    ray.setAnchor(0.5f, 1);  // the middle of its bottom edge on the probe
    ray.setPosition(f(px), f(py));
    ray.setRotation(f(turn));
    barrel->toFront();

    engine::Image& rock = display.newImage(*into, "assets/circle2.png", 15, 15);
    rock.setFillColor(kBlack);
    rock.setRotation(f(turn));
    const Piece* barrelPiece = pieceOf(*barrel);
    makePiece(rock, "circle", 0).striker = "blast of " + (barrelPiece ? barrelPiece->striker : std::string("explosion"));
    const double reach = sweep->near ? 50 : 100;
    rock.setPosition(f(bx + reach * std::cos(a)), f(by + reach * std::sin(a)));
    physics.addBody(rock, {.type = engine::BodyType::Dynamic, .friction = 1, .bounce = 0, .gravityScale = 0});
    sweep->rock = rock.handle();
    barrel->toFront();

    auto& transitions = game.engine.transitions();
    transitions.to(rock, {.timeMs = 500, .easing = engine::Easing::OutSine, .alpha = 0});
    transitions.to(ray, {.timeMs = 500, .easing = engine::Easing::OutSine, .alpha = 0});
    engine::Handle<engine::DisplayObject> rockHandle = rock.handle();
    game.engine.timers().after(100, [&game, rockHandle] {
      if (auto* r = rockHandle.get()) game.engine.physics().removeBody(*r);
    });
    if (sweep->near) ray.setSize(ray.width(), ray.height() / 2);  // from the probe half-way back
    sweep->near = !sweep->near;
  });
}

void AddObject::addSeeSaw(engine::Group& group, double x, double y, double width, double height, double rotation,
                          nlohmann::json& design, int index) {
  auto& display = game_.engine.display();

  engine::Rect& plank = display.newRect(group, 0, 0, f(width), f(height));
  plank.setFillColor(kBlack);
  plank.setAnchor(1, 0.5f);  // the middle of its right side is the pivot point
  plank.setPosition(f(x), f(y));
  plank.setRotation(f(rotation));
  makePiece(plank, pieceKind(Kind::Seesaw).tag, index);
  addPieceBody(pieceKind(Kind::Seesaw), plank);
  if (game_.debug) game_.levelBuilder.attachEditing(plank, design, pieceKind(Kind::Seesaw));

  engine::Rect& block = display.newRect(group, 0, 0, 10, 10);
  block.setFillColor(kBlack);
  block.setAnchor(1, 1);
  block.setPosition(f(x), f(y + 14));
  block.setRotation(45);
  physics().addBody(block, {.type = engine::BodyType::Static, .friction = 1});

  for (const auto& [tag, postX] : {std::pair{"left", x - height / 2 + 2}, std::pair{"right", x + height / 2}}) {
    engine::Rect& post = display.newRect(group, 0, 0, 1, 25);
    post.setVisible(false);
    post.setAnchor(1, 1);
    post.setPosition(f(postX), f(y + 15));
    makePiece(post, tag, 0).state = PostState{};
    const engine::BodyId postBody = physics().addBody(post, {.type = engine::BodyType::Static, .friction = 1});
    // A post lets balls through once the plank has met it.
    physics().addPreCollisionListener(postBody, [](engine::PreCollision& c) {
      const Piece* self = pieceOf(c.selfObject);
      const PostState* open = self ? std::get_if<PostState>(&self->state) : nullptr;
      if (open && open->rampCol && tagOf(c.otherObject) == "circle") c.disable();
    });
  }
  if (!game_.debug) {
    // The plank turns freely about its pivot point, held there every frame.
    engine::Handle<engine::DisplayObject> held = plank.handle();
    auto listener = std::make_shared<engine::ListenerId>(0);
    auto& frames = game_.engine.frameListeners();
    const float px = f(x), py = f(y);
    *listener = frames.add([held, listener, &frames, px, py] {
      if (auto* p = held.get()) {
        p->setPosition(px, py);
      } else {
        frames.remove(*listener);
      }
    });
  }
}

void AddObject::addPiston(engine::Group& group, double x, double y, double width, double height,
                          double rotation, double power, nlohmann::json& design, int index) {
  engine::Image& piston = game_.engine.display().newImage(group, "assets/heavyThruster.png", f(width), f(height));
  piston.setPosition(f(x), f(y));
  const PistonClass cls = pistonClass(power);
  PistonState& stroke = makePiece(piston, pieceKind(Kind::Piston).tag, index).state.emplace<PistonState>(
      PistonState{.power = power, .pTime = cls.pTime, .pXPosition = cls.pXPosition});

  showPistonPower(piston, power);
  addPieceBody(pieceKind(Kind::Piston), piston);  // mirrored with the piston
  // Its rotation is not shown, so the editor is told what it was built with.
  if (game_.debug) game_.levelBuilder.attachEditing(piston, design, pieceKind(Kind::Piston), rotation);

  game_.sound.piston();

  // The stroke waits, paused with every transition, for the start button,
  // and goes from where the piston stands then (the editor may have moved it).
  auto& transitions = game_.engine.transitions();
  transitions.to(piston, {.timeMs = stroke.pTime, .easing = engine::Easing::OutSine,
                          .x = f(stroke.pXPosition), .y = f(stroke.pYPosition), .relative = true});
  transitions.pauseAll();
}

}  // namespace vimbrel
