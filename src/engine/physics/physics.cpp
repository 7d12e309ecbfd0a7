// The world's life, bodies on display objects, motion and joints.
#include "engine/physics/physics.h"

#include <cassert>
#include <cmath>
#include <cstdio>

#include "engine/physics/physics_core.h"

namespace engine {
namespace {

constexpr float kStepSeconds = 1.0f / 60.0f;
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;

b2BodyType toBox2d(BodyType type) {
  switch (type) {
    case BodyType::Static: return b2_staticBody;
    case BodyType::Kinematic: return b2_kinematicBody;
    case BodyType::Dynamic: return b2_dynamicBody;
  }
  // Reached only by a value outside the enumerators, such as one made by a cast.
  return b2_staticBody;
}

BodyType fromBox2d(b2BodyType type) {
  switch (type) {
    case b2_staticBody: return BodyType::Static;
    case b2_kinematicBody: return BodyType::Kinematic;
    case b2_dynamicBody: return BodyType::Dynamic;
  }
  return BodyType::Static;
}

// False for NaN and infinity, which would spread through Box2D's solver once they were in the
// world.
bool finite(float a, float b) { return std::isfinite(a) && std::isfinite(b); }

// Turns (x, y) by degrees clockwise on the screen.
Point turned(float x, float y, float degrees) {
  // With no rotation the input comes back exactly, without rounding from cos and sin.
  if (degrees == 0) return {x, y};
  const float r = degrees / kDegreesPerRadian;
  // With y down this turns clockwise: (10, 0) by 90 degrees gives c = 0, s = 1 and so (0, 10).
  const float c = std::cos(r), s = std::sin(r);
  return {c * x - s * y, s * x + c * y};
}

}  // namespace

// Walks from the object's parent up to the root and sums up where the groups put the object's
// coordinate origin, and how far they turn it. An object without a parent gets the default frame.
Frame parentFrame(const DisplayObject& object) {
  Frame f;
  for (const Group* p = object.parent(); p; p = p->parent()) {
    // What is gathered so far is turned by the outer group, then shifted by it. A parent at (10,
    // 0) inside a group at (100, 50) turned by 90 degrees gives (100, 60) and 90 degrees.
    const Point t = turned(f.x, f.y, p->rotation());
    f = {p->x() + t.x, p->y() + t.y, p->rotation() + f.degrees};
  }
  return f;
}

BodyDef defaultBodyDef() { return BodyDef{}; }

// --- The core ------------------------------------------------------------

void Physics::Core::diagnose(const std::string& message) const {
  if (report) {
    report("physics: " + message);
  } else {
    std::fprintf(stderr, "physics: %s\n", message.c_str());
  }
}

// On true the caller must return before it touches the world. Where assert is compiled in, the
// program stops here instead of reporting.
bool Physics::Core::refusedWhileLocked(const char* what) const {
  if (!inStep) return false;
  // A collision listener changing the world in the middle of Box2D's step
  // would corrupt it; the rule is to set a flag or start a timer instead.
  assert(!"bodies and joints cannot be added, removed or retyped during a physics step");
  diagnose(std::string(what) + " refused: the world is locked during a step (use a timer or a per-frame listener)");
  return true;
}

// Resolves an id to its slot, or nullptr. Slot 0 stands for no body, a different generation means
// the slot was freed since, and a doomed body reads as gone although Box2D still holds it until
// the step ends.
Physics::Core::BodySlot* Physics::Core::liveBody(BodyId id) {
  if (id.slot == 0 || id.slot >= bodies.size()) return nullptr;
  BodySlot& slot = bodies[id.slot];
  return slot.live && !slot.doomed && slot.generation == id.generation ? &slot : nullptr;
}

const Physics::Core::BodySlot* Physics::Core::liveBody(BodyId id) const {
  // The lookup changes nothing, so casting const away only lets both overloads share it.
  return const_cast<Core*>(this)->liveBody(id);
}

void Physics::Core::objectMoved(BodyId id) {
  BodySlot* slot = liveBody(id);
  if (!slot) return;
  if (inStep) {
    // Box2D cannot move a body in the middle of its step.
    if (!slot->movePending) pendingMoves.push_back(id.slot);
    // The flag keeps a slot in the list once however often its object moves. step() later reads
    // the object's place at that time, so several moves in one step end as the last one.
    slot->movePending = true;
    return;
  }
  followObject(*slot);
}

// Brings the body to where its object is now. The slot remembers the object's place and parent
// frame as last applied, and only a difference from those moves the body.
void Physics::Core::followObject(BodySlot& slot) {
  const DisplayObject& o = *slot.object;
  const Frame frame = parentFrame(o);
  // The whole frame counts, its rotation too: turning a parent group shifts a child whose own x
  // and y are unchanged.
  const bool samePlace = frame == slot.frame && o.x() == slot.x && o.y() == slot.y;
  const bool sameTurn = frame.degrees == slot.frame.degrees && o.rotation() == slot.degrees;
  if (samePlace && sameTurn) return;  // a resize or a new anchor: the body keeps its shapes
  // Starting from the body's present values means that a pure turn leaves its position untouched
  // by conversion, and a pure move its angle.
  b2Vec2 position = slot.body->GetPosition();
  float angle = slot.body->GetAngle();
  if (!samePlace) {
    const Point p = turned(o.x(), o.y(), frame.degrees);
    position = toMetres(frame.x + p.x, frame.y + p.y);
  }
  if (!sameTurn) angle = (frame.degrees + o.rotation()) / kDegreesPerRadian;
  // Checked before the slot is updated, so after a refusal the next move is still compared with
  // the last place that was applied.
  if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(angle)) {
    diagnose("an object with a body was moved to a place that is not a number; the body stays");
    return;
  }
  slot.frame = frame, slot.x = o.x(), slot.y = o.y(), slot.degrees = o.rotation();
  slot.body->SetTransform(position, angle);
  // A static body does not take part in sleeping, so its neighbours are woken instead.
  if (slot.body->GetType() == b2_staticBody) {
    wakeAround(slot.body);
  } else {
    slot.body->SetAwake(true);
  }
}

// Called after the transform is set. The contact list still holds the neighbours of the old place,
// since Box2D refreshes contacts in its next step; the box query finds those at the new one.
void Physics::Core::wakeAround(b2Body* body) {
  // Bodies asleep against a static body that moves away would float, and a
  // static body moved onto sleeping ones would not push them: wake both kinds.
  for (b2ContactEdge* e = body->GetContactList(); e; e = e->next) e->other->SetAwake(true);
  struct Waker final : b2QueryCallback {
    b2Body* self = nullptr;
    bool ReportFixture(b2Fixture* fixture) override {
      b2Body* other = fixture->GetBody();
      if (other != self && other->GetType() != b2_staticBody) other->SetAwake(true);
      // True asks Box2D to go on with the query; false would end it at the first fixture.
      return true;
    }
  } waker;
  waker.self = body;
  for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
    b2AABB box;
    // Child 0 is the whole shape, as circles and polygons have just one child.
    f->GetShape()->ComputeAABB(&box, body->GetTransform(), 0);
    world->QueryAABB(&waker, box);
  }
}

// Outside a step the body goes at once. During one it is only marked: the object pointer is
// dropped, the count falls now, and step() destroys the body afterwards.
void Physics::Core::objectRemoved(BodyId id) {
  BodySlot* slot = liveBody(id);
  if (!slot) return;
  if (inStep) {
    slot->doomed = true;
    slot->object = nullptr;
    --bodyCount;
    doomed.push_back(id.slot);
    return;
  }
  destroyBody(id.slot);
}

// Handles our slot only; destroying the Box2D joint is up to the caller. The raised generation
// makes ids already handed out read as gone.
void Physics::Core::freeJoint(std::uint32_t index) {
  JointSlot& slot = joints[index];
  slot.live = false;
  slot.joint = nullptr;
  ++slot.generation;
  freeJoints.push_back(index);
}

// Must not run during a step. The slot has to hold a body, live or doomed, because its joint list
// is read straight away.
void Physics::Core::destroyBody(std::uint32_t index) {
  BodySlot& slot = bodies[index];
  // Box2D destroys the joints with the body; our slots for them go first.
  for (b2JointEdge* e = slot.body->GetJointList(); e; e = e->next) {
    // The user data is the joint's slot index, stored by addPivotJoint. freeJoint leaves the Box2D
    // joint alone, so the edge list stays valid for this walk.
    freeJoint(static_cast<std::uint32_t>(e->joint->GetUserData().pointer));
  }
  world->DestroyBody(slot.body);
  // A doomed body was already taken off the count in objectRemoved.
  if (!slot.doomed) --bodyCount;
  // The listeners are dropped last: what they hold may remove more objects,
  // which calls back into the core, so the slot must be consistent by then.
  auto preCollision = std::move(slot.preCollision);
  auto collision = std::move(slot.collision);
  // The generation outlives the reset: an id {5, 2} stays gone when slot 5 is reused, as the new
  // body gets {5, 3}.
  const std::uint32_t generation = slot.generation + 1;
  slot = BodySlot{};
  slot.generation = generation;
  freeBodies.push_back(index);
}

// The reverse of followObject: takes the frame's origin off the body's place and turns the rest
// back. In a frame at (100, 60) turned by 90 degrees, a body at (100, 70) leaves (0, 10), which
// becomes the local (10, 0).
void Physics::Core::writeBack(BodySlot& slot) {
  DisplayObject& o = *slot.object;
  const Frame frame = parentFrame(o);
  const Point place = toUnits(slot.body->GetPosition());
  const Point local = turned(place.x - frame.x, place.y - frame.y, -frame.degrees);
  // The angle is not wrapped, so a body that has turned twice in an unturned frame gives 720
  // degrees.
  const float degrees = slot.body->GetAngle() * kDegreesPerRadian - frame.degrees;
  o.setPositionQuietly(local.x, local.y, degrees);
  // With the same values in the slot, followObject finds nothing to do until the object or its
  // frame changes, and does not push rounded numbers back into the body.
  slot.frame = frame, slot.x = local.x, slot.y = local.y, slot.degrees = degrees;
}

void Physics::Core::destroyAll() {
  // Listeners are dropped after the world is gone and every slot reads as
  // gone, for the same reason as in destroyBody.
  std::vector<ListenerList<PreCollisionListener>> preCollision;
  std::vector<ListenerList<CollisionListener>> collision;
  freeBodies.clear();
  // Needs at least the entry for slot 0, as size() - 1 would wrap around on an empty list.
  // Counting down puts the lowest index at the back of the free list: with slots 1 to 3 free,
  // makeBody takes 1 first.
  for (std::uint32_t i = static_cast<std::uint32_t>(bodies.size()) - 1; i > 0; --i) {
    BodySlot& slot = bodies[i];
    if (slot.live) {
      preCollision.push_back(std::move(slot.preCollision));
      collision.push_back(std::move(slot.collision));
      const std::uint32_t generation = slot.generation + 1;
      slot = BodySlot{};
      slot.generation = generation;
    }
    freeBodies.push_back(i);
  }
  freeJoints.clear();
  for (std::uint32_t i = static_cast<std::uint32_t>(joints.size()) - 1; i > 0; --i) {
    if (joints[i].live) {
      joints[i].live = false;
      joints[i].joint = nullptr;
      ++joints[i].generation;
    }
    freeJoints.push_back(i);
  }
  // Both lists hold indices of slots that have just been reset.
  doomed.clear();
  pendingMoves.clear();
  bodyCount = 0;
  // Frees the Box2D bodies and joints together. The listeners moved out above are destroyed after
  // this, when the function returns.
  world.reset();
}

// --- The world -----------------------------------------------------------

Physics::Physics() : core_(std::make_shared<Core>()) {}

Physics::~Physics() {
  // Something else may still share the core, so the slots are reset here and late calls with old
  // ids find no live body.
  if (core_->world) core_->destroyAll();
}

void Physics::start() {
  Core& c = *core_;
  if (!c.world) {
    c.world = std::make_unique<b2World>(b2Vec2(c.gx, c.gy));
    // The world keeps only this pointer; the listener lives in the core beside it.
    c.world->SetContactListener(&c.reports);
  }
  c.running = true;
}

void Physics::pause() { core_->running = false; }

void Physics::stop() {
  Core& c = *core_;
  if (c.refusedWhileLocked("stopping the physics")) return;
  c.running = false;
  // Gravity stays in the core, so a later start() makes an empty world with the same pull.
  if (c.world) c.destroyAll();
}

bool Physics::started() const { return core_->world != nullptr; }
bool Physics::running() const { return core_->world && core_->running; }

void Physics::setGravity(float gx, float gy) {
  Core& c = *core_;
  if (!finite(gx, gy)) {
    c.diagnose("gravity must be a number; it stays as it was");
    return;
  }
  // Kept even without a world, for start() to use. Box2D does not wake sleeping bodies when
  // gravity changes.
  c.gx = gx, c.gy = gy;
  if (c.world) c.world->SetGravity(b2Vec2(gx, gy));
}

float Physics::gravityX() const { return core_->gx; }
float Physics::gravityY() const { return core_->gy; }

// Runs Box2D, then settles what was put off: doomed bodies go first, since their object pointer is
// null and writeBack would follow it; then bodies write to their objects; then objects moved by
// listeners pull their bodies along.
void Physics::step() {
  if (!running()) return;
  Core& c = *core_;
  {
    // Cleared on every way out, so nothing that throws locks the world for good.
    struct StepFlag {
      bool& inStep;
      explicit StepFlag(bool& flag) : inStep(flag) { inStep = true; }
      ~StepFlag() { inStep = false; }
      StepFlag(const StepFlag&) = delete;
      StepFlag& operator=(const StepFlag&) = delete;
    } const flag(c.inStep);
    // The flag falls at the end of this block, so the core takes changes again while the deferred
    // work below runs.
    c.world->Step(kStepSeconds, kVelocityIterations, kPositionIterations);
  }

  // What the listeners asked for during the step, in the order they asked.
  const auto doomed = std::move(c.doomed);
  // A moved-from vector has no specified contents; clear() makes it surely empty.
  c.doomed.clear();
  for (std::uint32_t index : doomed) c.destroyBody(index);

  for (std::size_t i = 1; i < c.bodies.size(); ++i) {
    Core::BodySlot& slot = c.bodies[i];
    // An object moved during the step is skipped, or the body's place would overwrite the
    // listener's. Sleeping bodies are written too, because their group may have moved while they
    // stayed put.
    if (slot.live && !slot.movePending && slot.body->GetType() != b2_staticBody) c.writeBack(slot);
  }

  const auto moves = std::move(c.pendingMoves);
  c.pendingMoves.clear();
  for (std::uint32_t index : moves) {
    Core::BodySlot& slot = c.bodies[index];
    // The object may have been moved and then removed in the same step, in which case its slot has
    // been reset by now.
    if (!slot.live || !slot.movePending) continue;
    slot.movePending = false;
    c.followObject(slot);
  }
}

bool Physics::isLocked() const { return core_->inStep; }

// An empty function brings back stderr, as diagnose() tests it before the call.
void Physics::setDiagnostics(std::function<void(const std::string&)> report) { core_->report = std::move(report); }

void Physics::setDebugDraw(bool on) { core_->debugDraw = on; }
bool Physics::debugDraw() const { return core_->debugDraw; }

// --- Bodies --------------------------------------------------------------

BodyId Physics::addBody(DisplayObject& object, const BodyDef& def) {
  Core& c = *core_;
  if (c.refusedWhileLocked("adding a body")) return {};
  if (!c.world) {
    c.diagnose("addBody: the physics world is not started");
    return {};
  }
  if (object.removed()) {
    c.diagnose("addBody: the object has been removed");
    return {};
  }
  if (isAlive(bodyOf(object))) {
    c.diagnose("addBody: the object already has a body; remove it first");
    return {};
  }
  std::string error;
  std::vector<Core::BuiltShape> shapes;
  // The definition and shapes are checked before a slot or Box2D body is made, so a refusal leaves
  // nothing half built.
  if (!Core::checkDef(def, &error) || !Core::buildShapes(object, def, shapes, &error)) {
    c.diagnose("addBody: " + error);
    return {};
  }
  const Frame frame = parentFrame(object);
  const Point p = turned(object.x(), object.y(), frame.degrees);
  const b2Vec2 position = toMetres(frame.x + p.x, frame.y + p.y);
  const float angle = (frame.degrees + object.rotation()) / kDegreesPerRadian;
  if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(angle)) {
    c.diagnose("addBody: the object's place or rotation is not a number");
    return {};
  }

  const BodyId id = c.makeBody(object, def, shapes, frame, position, angle);
  // The attachment is the way from object to body: bodyOf() reads the id back from it.
  object.setAttachment(std::make_unique<Core::BodyAttachment>(core_, &c, id));
  return id;
}

// Expects what addBody has checked: a world outside its step, built shapes and finite numbers.
BodyId Physics::Core::makeBody(DisplayObject& object, const BodyDef& def, const std::vector<BuiltShape>& shapes,
                               const Frame& frame, b2Vec2 position, float angle) {
  std::uint32_t index = 0;
  // A freed slot is reused with the generation it was left with, so the new id differs from the
  // old ones.
  if (!freeBodies.empty()) {
    index = freeBodies.back();
    freeBodies.pop_back();
  } else {
    index = static_cast<std::uint32_t>(bodies.size());
    bodies.emplace_back();
  }

  b2BodyDef bd;
  bd.type = toBox2d(def.type);
  bd.position = position;
  bd.angle = angle;
  bd.allowSleep = def.isSleepingAllowed;
  bd.bullet = def.bullet;
  bd.fixedRotation = def.fixedRotation;
  bd.gravityScale = def.gravityScale;
  bd.userData.pointer = index;
  b2Body* body = world->CreateBody(&bd);
  // The shapes share one material. CreateFixture copies the shape, so the built ones need to last
  // only for this call.
  for (const BuiltShape& shape : shapes) {
    b2FixtureDef fd;
    fd.shape = shape.shape();
    fd.density = def.density;
    fd.friction = def.friction;
    fd.restitution = def.bounce;
    fd.isSensor = def.isSensor;
    fd.userData.pointer = index;
    body->CreateFixture(&fd);
  }

  BodySlot& slot = bodies[index];
  slot.live = true;
  // Slot indices are reused, but the serial keeps rising and so tells which body was added first.
  slot.serial = nextSerial++;
  slot.body = body;
  slot.object = &object;
  slot.frame = frame, slot.x = object.x(), slot.y = object.y(), slot.degrees = object.rotation();
  ++bodyCount;
  return {index, slot.generation};
}

bool Physics::removeBody(DisplayObject& object) { return removeBody(bodyOf(object)); }

bool Physics::removeBody(BodyId id) {
  Core& c = *core_;
  // Looked up before the lock is tested: a gone id returns false during a step without setting off
  // the assert.
  Core::BodySlot* slot = c.liveBody(id);
  if (!slot) return false;
  if (c.refusedWhileLocked("removing a body")) return false;
  // Read now, because destroyBody resets the slot.
  DisplayObject* object = slot->object;
  c.destroyBody(id.slot);
  object->setAttachment(nullptr);  // tells a body that reads as gone: nothing happens twice
  return true;
}

BodyId Physics::bodyOf(const DisplayObject& object) const {
  const auto* attachment = dynamic_cast<const Core::BodyAttachment*>(object.attachment());
  // The cast gives null for no attachment or one of another kind. The owner test keeps a body of
  // another Physics from being taken for one of ours.
  if (!attachment || attachment->owner() != core_.get()) return {};
  return isAlive(attachment->body()) ? attachment->body() : BodyId{};
}

bool Physics::isAlive(BodyId body) const { return core_->liveBody(body) != nullptr; }

DisplayObject* Physics::objectOf(BodyId body) const {
  const Core::BodySlot* slot = core_->liveBody(body);
  return slot ? slot->object : nullptr;
}

BodyType Physics::bodyType(BodyId body) const {
  const Core::BodySlot* slot = core_->liveBody(body);
  // Static is also the answer for a gone id; isAlive() tells the two apart.
  return slot ? fromBox2d(slot->body->GetType()) : BodyType::Static;
}

bool Physics::setBodyType(BodyId body, BodyType type) {
  Core::BodySlot* slot = core_->liveBody(body);
  if (!slot || core_->refusedWhileLocked("changing a body's type")) return false;
  // Box2D recomputes the mass and drops the body's contacts; a body made static loses its
  // velocities.
  slot->body->SetType(toBox2d(type));
  return true;
}

std::size_t Physics::bodyCount() const { return core_->bodyCount; }

// --- Motion --------------------------------------------------------------

bool Physics::anyMoving(float unitsPerSecond, float degreesPerSecond) const {
  if (!core_->world) return false;
  // Limits are turned into Box2D's units: 30 units per second become 1 metre per second. A body
  // exactly at a limit counts as resting.
  const float speed = unitsPerSecond / kUnitsPerMetre;
  const float turn = degreesPerSecond / kDegreesPerRadian;
  for (const b2Body* b = core_->world->GetBodyList(); b; b = b->GetNext()) {
    // Sleeping bodies are at rest, and kinematic ones are ignored however fast they go.
    if (b->GetType() != b2_dynamicBody || !b->IsAwake()) continue;
    if (b->GetLinearVelocity().Length() > speed || std::abs(b->GetAngularVelocity()) > turn) return true;
  }
  return false;
}

Point Physics::linearVelocity(BodyId body) const {
  const Core::BodySlot* slot = core_->liveBody(body);
  return slot ? toUnits(slot->body->GetLinearVelocity()) : Point{};
}

void Physics::setLinearVelocity(BodyId body, float vx, float vy) {
  Core::BodySlot* slot = core_->liveBody(body);
  if (!slot) return;
  if (!finite(vx, vy)) {
    core_->diagnose("setLinearVelocity: the velocity is not a number");
    return;
  }
  // Box2D wakes a sleeping body for a velocity other than zero and ignores the call on a static
  // one.
  slot->body->SetLinearVelocity(toMetres(vx, vy));
}

float Physics::angularVelocity(BodyId body) const {
  const Core::BodySlot* slot = core_->liveBody(body);
  return slot ? slot->body->GetAngularVelocity() * kDegreesPerRadian : 0;
}

void Physics::setAngularVelocity(BodyId body, float degreesPerSecond) {
  Core::BodySlot* slot = core_->liveBody(body);
  if (!slot) return;
  if (!std::isfinite(degreesPerSecond)) {
    core_->diagnose("setAngularVelocity: the velocity is not a number");
    return;
  }
  slot->body->SetAngularVelocity(degreesPerSecond / kDegreesPerRadian);
}

void Physics::applyForce(BodyId body, float fx, float fy, float x, float y) {
  Core::BodySlot* slot = core_->liveBody(body);
  if (!slot) return;
  if (!finite(fx, fy) || !finite(x, y)) {
    core_->diagnose("applyForce: the force or its point is not a number");
    return;
  }
  // Only the point is converted. 10 N downwards, 30 units right of the centre of mass, has an arm
  // of 1 metre and turns the body clockwise with 10 N m. Box2D adds forces up until a step clears
  // them, so calls made while paused pile up.
  slot->body->ApplyForce(b2Vec2(fx, fy), toMetres(x, y), true);
}

void Physics::applyLinearImpulse(BodyId body, float ix, float iy, float x, float y) {
  Core::BodySlot* slot = core_->liveBody(body);
  if (!slot) return;
  if (!finite(ix, iy) || !finite(x, y)) {
    core_->diagnose("applyLinearImpulse: the impulse or its point is not a number");
    return;
  }
  // Changes the velocity at once: 2 N s through the centre of a 1 kg dynamic body adds 2 metres,
  // or 60 units, per second.
  slot->body->ApplyLinearImpulse(b2Vec2(ix, iy), toMetres(x, y), true);
}

bool Physics::isAwake(BodyId body) const {
  const Core::BodySlot* slot = core_->liveBody(body);
  return slot && slot->body->IsAwake();
}

void Physics::setAwake(BodyId body, bool awake) {
  // Putting a body to sleep also zeroes its velocities and pending forces in Box2D.
  if (Core::BodySlot* slot = core_->liveBody(body)) slot->body->SetAwake(awake);
}

// --- Listeners -----------------------------------------------------------

void Physics::addPreCollisionListener(BodyId body, PreCollisionListener listener) {
  Core::BodySlot* slot = core_->liveBody(body);
  // An empty function is dropped here, as calling it later would throw.
  if (slot && listener) slot->preCollision.add(std::move(listener));
}

void Physics::addCollisionListener(BodyId body, CollisionListener listener) {
  Core::BodySlot* slot = core_->liveBody(body);
  if (slot && listener) slot->collision.add(std::move(listener));
}

void Physics::clearListeners(BodyId body) {
  if (Core::BodySlot* slot = core_->liveBody(body)) {
    slot->preCollision.clear();
    slot->collision.clear();
  }
}

// --- Joints --------------------------------------------------------------

JointId Physics::addPivotJoint(BodyId a, BodyId b, Point anchor) {
  Core& c = *core_;
  if (c.refusedWhileLocked("adding a joint")) return {};
  Core::BodySlot* slotA = c.liveBody(a);
  Core::BodySlot* slotB = c.liveBody(b);
  if (!slotA || !slotB) {
    c.diagnose("addPivotJoint: a body is gone");
    return {};
  }
  if (a == b) {
    c.diagnose("addPivotJoint: a body cannot be pinned to itself");
    return {};
  }
  if (!finite(anchor.x, anchor.y)) {
    c.diagnose("addPivotJoint: the anchor is not a number");
    return {};
  }
  std::uint32_t index = 0;
  if (!c.freeJoints.empty()) {
    index = c.freeJoints.back();
    c.freeJoints.pop_back();
  } else {
    index = static_cast<std::uint32_t>(c.joints.size());
    c.joints.emplace_back();
  }
  b2RevoluteJointDef jd;
  // The anchor is a point in the world as the bodies stand now; Box2D stores it relative to each.
  // For (60, 30), an unturned body at (30, 30) gets the local anchor (1, 0) in metres.
  jd.Initialize(slotA->body, slotB->body, toMetres(anchor.x, anchor.y));
  jd.userData.pointer = index;
  Core::JointSlot& slot = c.joints[index];
  slot.live = true;
  slot.joint = c.world->CreateJoint(&jd);
  // Both ids are kept so that isAlive() can see a body go before the joint's own slot is freed.
  slot.a = a, slot.b = b;
  return {index, slot.generation};
}

bool Physics::removeJoint(JointId joint) {
  Core& c = *core_;
  // Also false when either body is doomed; that joint is left for destroyBody, so it is not
  // destroyed twice.
  if (!isAlive(joint)) return false;
  if (c.refusedWhileLocked("removing a joint")) return false;
  c.world->DestroyJoint(c.joints[joint.slot].joint);  // wakes both bodies
  c.freeJoint(joint.slot);
  return true;
}

bool Physics::isAlive(JointId joint) const {
  const Core& c = *core_;
  if (joint.slot == 0 || joint.slot >= c.joints.size()) return false;
  const Core::JointSlot& slot = c.joints[joint.slot];
  // During a step a doomed body makes its joints read as gone at once, although Box2D holds them
  // until the step is over.
  return slot.live && slot.generation == joint.generation && c.liveBody(slot.a) && c.liveBody(slot.b);
}

}  // namespace engine
