// The body of every piece kind: its shape, material and collision rules, for
// the piece's size and rotation as they stand. The level build gives each
// piece its body here, and the level editor gives a resized piece its body
// here again, so a try-out in the editor behaves as the built level.
#include <memory>

#include "app/game.h"
#include "play/add_object.h"
#include "play/piece.h"
#include "play/to_float.h"

namespace vimbrel {
namespace {

/// The middle of what an object draws, wherever its anchor point is.
engine::Point centreOf(const engine::DisplayObject& object) {
  return object.worldTransform().apply({(0.5f - object.anchorX()) * object.width(),
                                        (0.5f - object.anchorY()) * object.height()});
}

}  // namespace

engine::BodyId AddObject::addPieceBody(std::string_view kind, engine::DisplayObject& piece) {
  engine::Physics& world = physics();
  const float w = piece.width(), h = piece.height();

  if (kind == "circle") {
    const engine::BodyId body = world.addBody(piece, roundPieceBody(w, 50));
    Sound& sound = game_.sound;
    world.addCollisionListener(body, [&sound](const engine::Collision& c) {
      if (tagOf(c.otherObject) == "bounce") sound.bounce();
    });
    return body;
  }
  if (kind == "donut") return world.addBody(piece, roundPieceBody(w, 70));
  if (kind == "square" || kind == "straight") {
    return world.addBody(piece, {.type = engine::BodyType::Static, .friction = 1});
  }
  if (kind == "box") return world.addBody(piece, {.type = engine::BodyType::Static, .friction = 100});
  if (kind == "bounce") {
    return world.addBody(piece, {.type = engine::BodyType::Static, .friction = 1, .bounce = 1});
  }
  if (kind == "triangle") {
    // The right angle is at the lower right before turning.
    const float hw = w / 2, hh = h / 2;
    return world.addBody(piece, {.type = engine::BodyType::Static,
                                 .shapes = {engine::polygonShape({{hw, -hh}, {-hw, hh}, {hw, hh}})},
                                 .friction = 1});
  }
  if (kind == "spill") {
    const engine::BodyId body = world.addBody(piece, {.type = engine::BodyType::Static, .friction = 100});
    // Balls pass through a spill and lose half their sideways speed once.
    const AttemptHandle made = game_.attempt;
    world.addPreCollisionListener(body, [made, &world](engine::PreCollision& c) {
      const bool isBall = tagOf(c.otherObject) == "circle";
      if (isBall) c.disable();
      const std::shared_ptr<LevelAttempt> attempt = made.lock();
      if (!attempt) return;
      if (isBall) {
        if (!attempt->calledOnce) {
          const engine::Point v = world.linearVelocity(c.other);
          world.setLinearVelocity(c.other, v.x / 2, v.y);
          attempt->calledOnce = true;
        }
      } else {
        attempt->calledOnce = false;
      }
    });
    return body;
  }
  if (kind == "explosion") {
    const engine::BodyId body = world.addBody(piece, roundPieceBody(w, 50));
    // Only rightward or downward speed sets it off, and only once.
    auto armed = std::make_shared<bool>(true);
    engine::Handle<engine::DisplayObject> self = piece.handle();
    world.addPreCollisionListener(body, [this, armed, self, &world](engine::PreCollision& c) {
      if (!*armed || tagOf(c.otherObject) == "piston") return;
      const engine::Point v = world.linearVelocity(c.self);
      engine::DisplayObject* barrel = self.get();
      engine::Group* scene = barrel ? barrel->parent() : nullptr;
      if (scene && (v.x > 150 || v.y > 150)) {
        *armed = false;
        game_.sound.explosion();
        startExplosionSweep(*scene, self);
      }
    });
    return body;
  }
  if (kind == "seesaw") {
    // The plank: it meets its side posts once and lets them open for balls.
    const engine::BodyId body = world.addBody(piece, {.type = engine::BodyType::Dynamic, .friction = 1});
    world.addPreCollisionListener(body, [](engine::PreCollision& c) {
      Piece* other = pieceOf(c.otherObject);
      if (other && (other->pID == "left" || other->pID == "right")) {
        c.disable();
        other->rampCol = true;
      }
    });
    return body;
  }
  if (kind == "piston") {
    const engine::BodyId body = world.addBody(piece, {.type = engine::BodyType::Static, .friction = 1});
    // It pushes balls with its power as it stands at each contact, so a
    // power changed in the editor acts at once.
    world.addCollisionListener(body, [&world](const engine::Collision& c) {
      const Piece* self = pieceOf(c.selfObject);
      if (!self || tagOf(c.otherObject) != "circle") return;
      const engine::Point centre = centreOf(c.otherObject);
      world.applyForce(c.other, toFloat(self->power), 0, centre.x, centre.y);
    });
    return body;
  }
  return {};
}

}  // namespace vimbrel
