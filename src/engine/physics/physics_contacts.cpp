// Box2D's contact callbacks passed on to the listeners of both bodies, the
// body added first hearing first, so the order never depends on how Box2D
// happened to pair the two fixtures.
#include <utility>

#include "engine/physics/physics_core.h"

namespace engine {
namespace {

std::uint32_t slotOf(b2Fixture* fixture) { return static_cast<std::uint32_t>(fixture->GetUserData().pointer); }

}  // namespace

void Physics::Core::reportCollision(b2Contact* contact, CollisionPhase phase) {
  // Outside a step a contact only ends because a body is being destroyed or
  // retyped: that reports nothing (see the header).
  if (!inStep) return;
  std::uint32_t first = slotOf(contact->GetFixtureA()), second = slotOf(contact->GetFixtureB());
  if (bodies[first].doomed || bodies[second].doomed) return;
  if (bodies[first].collision.empty() && bodies[second].collision.empty()) return;
  if (bodies[second].serial < bodies[first].serial) std::swap(first, second);

  // No body can be added while the world is locked, so these references hold.
  BodySlot& a = bodies[first];
  BodySlot& b = bodies[second];
  const auto bothHere = [&] { return !a.doomed && !b.doomed; };
  if (!a.collision.empty()) {
    Collision event{.phase = phase, .self = idOf(first), .other = idOf(second), .selfObject = *a.object,
                    .otherObject = *b.object};
    a.collision.call(event, bothHere, reporter());
  }
  if (!b.collision.empty() && bothHere()) {
    Collision event{.phase = phase, .self = idOf(second), .other = idOf(first), .selfObject = *b.object,
                    .otherObject = *a.object};
    b.collision.call(event, bothHere, reporter());
  }
}

void Physics::Core::reportPreCollision(b2Contact* contact) {
  std::uint32_t first = slotOf(contact->GetFixtureA()), second = slotOf(contact->GetFixtureB());
  BodySlot* a = &bodies[first];
  BodySlot* b = &bodies[second];
  // An object removed earlier in this step no longer pushes anything.
  if (a->doomed || b->doomed) {
    contact->SetEnabled(false);
    return;
  }
  if (a->preCollision.empty() && b->preCollision.empty()) return;
  if (b->serial < a->serial) {
    std::swap(first, second);
    std::swap(a, b);
  }

  const auto bothHere = [&] { return !a->doomed && !b->doomed; };
  bool enabled = true;
  if (!a->preCollision.empty()) {
    PreCollision event{.self = idOf(first), .other = idOf(second), .selfObject = *a->object,
                       .otherObject = *b->object};
    a->preCollision.call(event, bothHere, reporter());
    enabled = event.enabled;
  }
  if (!b->preCollision.empty() && bothHere()) {
    PreCollision event{.self = idOf(second), .other = idOf(first), .selfObject = *b->object,
                       .otherObject = *a->object, .enabled = enabled};
    b->preCollision.call(event, bothHere, reporter());
    enabled = event.enabled;
  }
  // Box2D enables every contact again before its next pre-solve, so this
  // holds for this step only.
  if (!enabled || !bothHere()) contact->SetEnabled(false);
}

}  // namespace engine
