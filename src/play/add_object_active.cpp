// The active pieces: wrecking ball, spill, explosive barrel, see-saw, piston.
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "app/game.h"
#include "engine/display/display.h"
#include "engine/runtime/engine.h"
#include "play/add_object.h"
#include "play/level_builder.h"
#include "play/piece.h"
#include "play/piece_kinds.h"
#include "play/piston_power.h"
#include "play/to_float.h"

namespace vimbrel {
namespace {

constexpr double kDegrees = 180.0 / 3.14159265358979323846;

/// The angle of a vector in whole degrees, rounded up, as the pieces turn by it.
double ceilAngle(double dy, double dx) { return std::ceil(std::atan2(dy, dx) * kDegrees); }

/// A distance between two object positions rounded up to a whole number.
/// Positions are floats, so two points 100 apart can measure 100.00001;
/// that float noise must not round up to 101.
double ceilDistance(double dx, double dy) { return std::ceil(std::hypot(dx, dy) - 1e-3); }

/// The blast of an explosive barrel, one step a frame. A hidden probe
/// circles the barrel 100 units out, 15 degrees a frame, for a little more
/// than a turn; wherever nothing solid lies between the barrel and the probe
/// (the probe itself, the last fragment or a man is met first), a ray is
/// drawn and a fragment that strikes as the barrel does is thrown along it,
/// by turns 50 and 100 units out.
class ExplosionSweep {
 public:
  ExplosionSweep(Game& game, engine::Handle<engine::Group> scene, engine::Handle<engine::DisplayObject> barrel)
      : game_(game), scene_(std::move(scene)), barrel_(std::move(barrel)) {}

  /// One frame of the sweep; false once it is over (a full turn, or the
  /// barrel or its scene gone).
  bool step() {
    engine::DisplayObject* barrel = barrel_.get();
    engine::Group* into = scene_.get();
    if (!barrel || !into) return false;
    angle_ += 15;
    if (angle_ >= 380) {
      auto& physics = game_.engine.physics();
      physics.clearListeners(physics.bodyOf(*barrel));
      return false;
    }
    barrel->setFillColor(kBlack);
    engine::DisplayObject* probe = probeBeside(*barrel, *into);
    if (!probe) return true;
    const double a = angle_ / kDegrees;
    const double bx = barrel->x(), by = barrel->y();
    probe->setPosition(toFloat(bx + 100 * std::cos(a)), toFloat(by + 100 * std::sin(a)));
    if (openTo(*barrel, *probe)) blast(*barrel, *into, *probe, a);
    return true;
  }

 private:
  /// The probe, made at the first step as large as the barrel.
  engine::DisplayObject* probeBeside(engine::DisplayObject& barrel, engine::Group& into) {
    if (!probe_) {
      engine::Image& probe = game_.engine.display().newImage(into, "assets/circle2.png", barrel.width(), barrel.height());
      probe.setVisible(false);
      makePiece(probe, "non-circle", 0);
      probe.setPosition(barrel.x(), barrel.y());
      game_.engine.physics().addBody(probe, {.type = engine::BodyType::Static,
                                             .shapes = {engine::circleShape(toFloat(roundBodyRadius(barrel.width())))},
                                             .friction = 1, .bounce = 0});
      probe_ = probe.handle();
      barrel.toFront();
    }
    return probe_.get();
  }

  /// Whether the ray from the barrel to the probe first meets the probe, the
  /// last fragment or a man: a solid piece shields what lies behind it.
  bool openTo(const engine::DisplayObject& barrel, const engine::DisplayObject& probe) {
    const auto hit = game_.engine.physics().rayCast({barrel.x(), barrel.y()}, {probe.x(), probe.y()});
    if (!hit) return false;
    const std::string& tag = tagOf(*hit->object);
    return hit->object == &probe || hit->object == rock_.get() || tag == "man" || tag == "man2";
  }

  /// The ray from the probe towards the barrel, and the fragment thrown along it.
  void blast(engine::DisplayObject& barrel, engine::Group& into, const engine::DisplayObject& probe, double a) {
    auto& display = game_.engine.display();
    const double bx = barrel.x(), by = barrel.y();
    const double px = probe.x(), py = probe.y();
    const double turn = ceilAngle(by - py, bx - px) + 90;
    const double length = ceilDistance(bx - px, by - py);
    engine::Image& ray = display.newImage(into, "assets/explosion.png", 10, toFloat(length));
    ray.setFillColor(kBlack);
    ray.setAnchor(0.5f, 1);  // the middle of its bottom edge on the probe
    ray.setPosition(toFloat(px), toFloat(py));
    ray.setRotation(toFloat(turn));
    barrel.toFront();

    engine::Image& rock = display.newImage(into, "assets/circle2.png", 15, 15);
    rock.setFillColor(kBlack);
    rock.setRotation(toFloat(turn));
    const Piece* barrelPiece = pieceOf(barrel);
    makePiece(rock, "circle", 0).striker = "blast of " + (barrelPiece ? barrelPiece->striker : std::string("explosion"));
    const double reach = near_ ? 50 : 100;
    rock.setPosition(toFloat(bx + reach * std::cos(a)), toFloat(by + reach * std::sin(a)));
    game_.engine.physics().addBody(rock, {.type = engine::BodyType::Dynamic, .friction = 1, .bounce = 0, .gravityScale = 0});
    rock_ = rock.handle();
    barrel.toFront();

    auto& transitions = game_.engine.transitions();
    transitions.to(rock, {.timeMs = 500, .easing = engine::Easing::OutSine, .alpha = 0});
    transitions.to(ray, {.timeMs = 500, .easing = engine::Easing::OutSine, .alpha = 0});
    Game& game = game_;
    game_.engine.timers().after(100, [&game, rockHandle = rock.handle()] {
      if (auto* r = rockHandle.get()) game.engine.physics().removeBody(*r);
    });
    if (near_) ray.setSize(ray.width(), ray.height() / 2);  // from the probe half-way back
    near_ = !near_;
  }

  Game& game_;
  engine::Handle<engine::Group> scene_;
  engine::Handle<engine::DisplayObject> barrel_;
  double angle_ = 0;
  bool near_ = true;  // this blast's fragment is thrown 50 units out, the next 100
  engine::Handle<engine::DisplayObject> probe_, rock_;
};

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
  anchor.setPosition(toFloat(anchorX), toFloat(anchorY));
  makePiece(anchor, pieceKind(Kind::Wrecking).tag, index).striker = strikerName(Kind::Wrecking, index);
  const engine::BodyId anchorBody = physics().addBody(
      anchor, {.type = engine::BodyType::Static, .shapes = {engine::circleShape(5)}, .friction = 1, .bounce = 0});
  bass[index] = anchor.handle();

  engine::Image& weight = display.newImage(group, "assets/circle2.png", toFloat(width), toFloat(height));
  weight.setFillColor(kBlack);
  weight.setPosition(toFloat(ballX), toFloat(ballY));
  makePiece(weight, pieceKind(Kind::Wrecking).tag, index).striker = strikerName(Kind::Wrecking, index);
  const engine::BodyId ballBody = physics().addBody(weight, roundPieceBody(width, 50));
  ball[index] = weight.handle();

  // The rod hangs from the anchor's centre and reaches the ball's; at least
  // 1 long, so a ball placed on its anchor still has a rod with a body.
  const double length = std::max(1.0, std::ceil(std::hypot(ballX - anchorX, ballY - anchorY)));
  engine::Rect& rod = display.newRect(group, 0, 0, 3, toFloat(length));
  rod.setFillColor(kBlack);
  rod.setAnchor(0.5f, 0);
  rod.setPosition(toFloat(anchorX), toFloat(anchorY));
  rod.setRotation(toFloat(ceilAngle(anchorY - ballY, anchorX - ballX) + 90));
  makePiece(rod, pieceKind(Kind::Wrecking).tag, index).striker = strikerName(Kind::Wrecking, index);
  const engine::BodyId rodBody = physics().addBody(rod, {.type = engine::BodyType::Dynamic, .friction = 1});
  connectionT[index] = rod.handle();

  LevelAttempt& attempt = *game_.attempt;
  attempt.pivotJoint = physics().addPivotJoint(ballBody, rodBody, {toFloat(ballX), toFloat(ballY)});
  attempt.pivotJoint2 = physics().addPivotJoint(anchorBody, rodBody, {toFloat(anchorX), toFloat(anchorY)});
}

void dressSpill(engine::Rect& spill) {
  // Drawn over the rectangle and nothing beyond its outline's own reach, so
  // the spill looks exactly as large as its body is.
  constexpr float kOutline = 2, kDash = 5, kGap = 3, kTileWidth = 6, kTileHeight = 8;
  spill.setFillColor(kPieceYellow);
  spill.setStroke(kBlack, kOutline);
  spill.setStrokeDash(kDash, kGap);
  // Whole drops, however thin or long the spill is made.
  spill.setPattern("assets/spill.png", kTileWidth, kTileHeight, true);
}

void AddObject::addSpill(engine::Group& group, double x, double y, double width, double height,
                         nlohmann::json& design, int index) {
  engine::Rect& spill = game_.engine.display().newRect(group, toFloat(x), toFloat(y), toFloat(width), toFloat(height));
  dressSpill(spill);
  makePiece(spill, pieceKind(Kind::Spill).tag, index);
  addPieceBody(pieceKind(Kind::Spill), spill);
  if (game_.debug) game_.levelBuilder.attachEditing(spill, design, pieceKind(Kind::Spill));
}

void AddObject::addExplosion(engine::Group& group, double x, double y, double width, double height, int /*flag*/,
                             nlohmann::json& design, int index) {
  engine::Image& barrel = game_.engine.display().newImage(group, "assets/explosive.png", toFloat(width), toFloat(height));
  barrel.setPosition(toFloat(x), toFloat(y));
  makePiece(barrel, pieceKind(Kind::Explosion).tag, index).striker = strikerName(Kind::Explosion, index);
  addPieceBody(pieceKind(Kind::Explosion), barrel);
  if (game_.debug) game_.levelBuilder.attachEditing(barrel, design, pieceKind(Kind::Explosion));
}

void AddObject::startExplosionSweep(engine::Group& group, engine::Handle<engine::DisplayObject> barrel) {
  auto sweep = std::make_shared<ExplosionSweep>(game_, group.groupHandle(), barrel);
  auto& frames = game_.engine.frameListeners();
  auto listener = std::make_shared<engine::ListenerId>(0);
  // Runs from the frame listeners, outside the physics step, so it may make bodies.
  *listener = frames.add([sweep, listener, &frames] {
    if (!sweep->step()) frames.remove(*listener);
  });
}

void AddObject::addSeeSaw(engine::Group& group, double x, double y, double width, double height, double rotation,
                          nlohmann::json& design, int index) {
  auto& display = game_.engine.display();

  engine::Rect& plank = display.newRect(group, 0, 0, toFloat(width), toFloat(height));
  plank.setFillColor(kBlack);
  plank.setAnchor(1, 0.5f);  // the middle of its right side is the pivot point
  plank.setPosition(toFloat(x), toFloat(y));
  plank.setRotation(toFloat(rotation));
  makePiece(plank, pieceKind(Kind::Seesaw).tag, index);
  addPieceBody(pieceKind(Kind::Seesaw), plank);
  if (game_.debug) game_.levelBuilder.attachEditing(plank, design, pieceKind(Kind::Seesaw));

  engine::Rect& block = display.newRect(group, 0, 0, 10, 10);
  block.setFillColor(kBlack);
  block.setAnchor(1, 1);
  block.setPosition(toFloat(x), toFloat(y + 14));
  block.setRotation(45);
  physics().addBody(block, {.type = engine::BodyType::Static, .friction = 1});

  for (const auto& [tag, postX] : {std::pair{"left", x - height / 2 + 2}, std::pair{"right", x + height / 2}}) {
    engine::Rect& post = display.newRect(group, 0, 0, 1, 25);
    post.setVisible(false);
    post.setAnchor(1, 1);
    post.setPosition(toFloat(postX), toFloat(y + 15));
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
    const float px = toFloat(x), py = toFloat(y);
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
  engine::Image& piston = game_.engine.display().newImage(group, "assets/heavyThruster.png", toFloat(width), toFloat(height));
  piston.setPosition(toFloat(x), toFloat(y));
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
                          .x = toFloat(stroke.pXPosition), .y = toFloat(stroke.pYPosition), .relative = true});
  transitions.pauseAll();
}

}  // namespace vimbrel
