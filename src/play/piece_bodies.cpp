/*
 * Builds the physics body of a piece from its size at the moment of the call and attaches the
 * contact rules its kind needs. The table of kinds holds pointers to these builders, and
 * AddObject::addPieceBody calls them. Contact rules recognise the other object by the tag or state
 * of the Piece it carries, so both must be in place for a rule to act. The listeners hold
 * references to the physics world, the sound or the AddObject, which therefore have to outlive the
 * bodies. What must be remembered between contacts is kept in the attempt, in a shared flag or on
 * the see-saw's post.
 */
#include "play/piece_bodies.h"

#include <memory>

#include "app/game.h"
#include "play/add_object.h"
#include "play/piece.h"
#include "play/to_float.h"

namespace vimbrel {
namespace {

/// The middle of what an object draws, wherever its anchor point is.
engine::Point centreOf(const engine::DisplayObject& object) {
  // The offset is measured from the anchor in the object's own coordinates: with anchor 0.5 it is
  // zero, with anchor 0 and width 50 it is 25. The world transform then turns it into a world
  // point.
  return object.worldTransform().apply({(0.5f - object.anchorX()) * object.width(),
                                        (0.5f - object.anchorY()) * object.height()});
}

}  // namespace

// A width of 50 gives a radius of 24 and normal gravity; a width of 25 gives 11.5 and half
// gravity.
engine::BodyId PieceBodies::circle(AddObject& add, engine::DisplayObject& piece) {
  engine::Physics& world = add.physics();
  const engine::BodyId body = world.addBody(piece, roundPieceBody(piece.width(), 50));
  Sound& sound = add.game_.sound;
  world.addCollisionListener(body, [&sound](const engine::Collision& c) {
    if (tagOf(c.otherObject) == "bounce") sound.bounce();
  });
  return body;
}

// Full gravity comes at a width of 70, so a ring 50 wide falls at about 0.71 of it, where a ball
// of that width has all of it.
engine::BodyId PieceBodies::donut(AddObject& add, engine::DisplayObject& piece) {
  return add.physics().addBody(piece, roundPieceBody(piece.width(), 70));
}

engine::BodyId PieceBodies::block(AddObject& add, engine::DisplayObject& piece) {
  return add.physics().addBody(piece, {.type = engine::BodyType::Static, .friction = 1});
}

engine::BodyId PieceBodies::box(AddObject& add, engine::DisplayObject& piece) {
  return add.physics().addBody(piece, {.type = engine::BodyType::Static, .friction = 100});
}

// A bounce of 1 is what returns the ball's speed; the spring's sound comes from the listener on
// the ball, not from here.
engine::BodyId PieceBodies::bounce(AddObject& add, engine::DisplayObject& piece) {
  return add.physics().addBody(piece, {.type = engine::BodyType::Static, .friction = 1, .bounce = 1});
}

// Corners are relative to the middle of the piece, with y growing downwards. A 50 by 50 piece gets
// (25, -25), (-25, 25) and (25, 25).
engine::BodyId PieceBodies::triangle(AddObject& add, engine::DisplayObject& piece) {
  // The right angle is at the lower right before turning.
  const float hw = piece.width() / 2, hh = piece.height() / 2;
  return add.physics().addBody(piece, {.type = engine::BodyType::Static,
                                       .shapes = {engine::polygonShape({{hw, -hh}, {-hw, hh}, {hw, hh}})},
                                       .friction = 1});
}

engine::BodyId PieceBodies::spill(AddObject& add, engine::DisplayObject& piece) {
  engine::Physics& world = add.physics();
  const engine::BodyId body = world.addBody(piece, {.type = engine::BodyType::Static, .friction = 100});
  // Balls pass through a spill and lose half their sideways speed once.
  const AttemptHandle made = add.game_.attempt;
  // The contact is disabled before the attempt is looked up, so balls still pass when that attempt
  // is gone.
  world.addPreCollisionListener(body, [made, &world](engine::PreCollision& c) {
    const bool isBall = tagOf(c.otherObject) == "circle";
    if (isBall) c.disable();
    const std::shared_ptr<LevelAttempt> attempt = made.lock();
    if (!attempt) return;
    if (isBall) {
      // The flag belongs to the attempt, not to this spill, so the spills of one attempt share it.
      // A ball arriving at 200 sideways leaves at 100 with its falling speed kept; further ball
      // contacts change nothing until something that is no ball touches a spill.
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

engine::BodyId PieceBodies::explosion(AddObject& add, engine::DisplayObject& piece) {
  engine::Physics& world = add.physics();
  const engine::BodyId body = world.addBody(piece, roundPieceBody(piece.width(), 50));
  // Only rightward or downward speed sets it off, and only once.
  auto armed = std::make_shared<bool>(true);
  engine::Handle<engine::DisplayObject> self = piece.handle();
  AddObject* o = &add;
  // The flag is shared on the heap because the callback may be copied and its captures are
  // read-only; a plain bool could not be cleared from inside.
  world.addPreCollisionListener(body, [o, armed, self, &world](engine::PreCollision& c) {
    if (!*armed || tagOf(c.otherObject) == "piston") return;
    // This is the barrel's own speed, not that of whatever touches it, and exactly 150 is not
    // enough.
    const engine::Point v = world.linearVelocity(c.self);
    engine::DisplayObject* barrel = self.get();
    engine::Group* scene = barrel ? barrel->parent() : nullptr;
    // Without a parent group there is nowhere to run the sweep, so the barrel stays armed. When it
    // does go off, the flag is cleared first, so that a later contact cannot start a second sweep.
    if (scene && (v.x > 150 || v.y > 150)) {
      *armed = false;
      o->game_.sound.explosion();
      o->startExplosionSweep(*scene, self);
    }
  });
  return body;
}

engine::BodyId PieceBodies::seesaw(AddObject& add, engine::DisplayObject& piece) {
  engine::Physics& world = add.physics();
  // The plank: it meets its side posts once and lets them open for balls.
  const engine::BodyId body = world.addBody(piece, {.type = engine::BodyType::Dynamic, .friction = 1});
  world.addPreCollisionListener(body, [](engine::PreCollision& c) {
    Piece* other = pieceOf(c.otherObject);
    PostState* post = other ? other->post() : nullptr;
    // Both the post state and a side tag are required; other contacts of the plank stay solid. The
    // mark is left on the post itself, where the post's own rule can find it.
    if (post && (other->pID == "left" || other->pID == "right")) {
      c.disable();
      post->rampCol = true;
    }
  });
  return body;
}

engine::BodyId PieceBodies::piston(AddObject& add, engine::DisplayObject& piece) {
  engine::Physics& world = add.physics();
  const engine::BodyId body = world.addBody(piece, {.type = engine::BodyType::Static, .friction = 1});
  // It pushes balls with its power as it stands at each contact, so a
  // power changed in the editor acts at once.
  world.addCollisionListener(body, [&world](const engine::Collision& c) {
    const Piece* self = pieceOf(c.selfObject);
    if (!self || tagOf(c.otherObject) != "circle") return;
    const engine::Point centre = centreOf(c.otherObject);
    // The force is purely sideways, its sign taken from the power, and it acts at the middle of
    // the drawn ball whatever its anchor. A piece without piston state has power 0 and pushes
    // nothing.
    world.applyForce(c.other, toFloat(self->power()), 0, centre.x, centre.y);
  });
  return body;
}

}  // namespace vimbrel
