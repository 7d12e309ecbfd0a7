// The inside of the physics module: the Box2D world, the slots that map our
// ids to Box2D bodies and joints, and the listeners. Engine-internal: only the
// physics .cpp files include it (it brings in Box2D).
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/physics/physics.h"
#include "engine/trace/guard.h"

namespace engine {

inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kDegreesPerRadian = 180.0f / kPi;

inline b2Vec2 toMetres(float x, float y) { return {x / kUnitsPerMetre, y / kUnitsPerMetre}; }
inline Point toUnits(const b2Vec2& v) { return {v.x * kUnitsPerMetre, v.y * kUnitsPerMetre}; }

/// Where an object's parent frame lies in the world: the moves and turns of
/// its ancestor groups composed (their scales are not applied).
struct Frame {
  float x = 0, y = 0, degrees = 0;
  bool operator==(const Frame&) const = default;
};
Frame parentFrame(const DisplayObject& object);

/// Listeners of one kind on one body. A listener may clear the list or add to
/// it while the list is being called; that takes effect once the call is over.
template <class Listener>
class ListenerList {
 public:
  bool empty() const { return items_.empty(); }
  void add(Listener listener) {
    if (depth_ > 0) {
      added_.push_back(std::move(listener));
    } else {
      items_.push_back(std::move(listener));
    }
  }
  void clear() {
    if (depth_ > 0) {
      cleared_ = true;
      added_.clear();
    } else {
      items_.clear();
    }
  }
  /// Calls each listener in the order added while keepGoing() holds. A
  /// listener that throws is reported and the next one called: a throw must
  /// never unwind through Box2D's step, which would stay locked for good.
  template <class Event, class KeepGoing, class Report>
  void call(Event& event, KeepGoing keepGoing, Report report) {
    ++depth_;
    for (std::size_t i = 0; i < items_.size() && !cleared_ && keepGoing(); ++i) {
      guarded(report, "a collision listener", [&] { items_[i](event); });
    }
    if (--depth_ == 0) {
      if (cleared_) items_.clear();
      cleared_ = false;
      for (auto& listener : added_) items_.push_back(std::move(listener));
      added_.clear();
    }
  }

 private:
  std::vector<Listener> items_;
  std::vector<Listener> added_;
  int depth_ = 0;
  bool cleared_ = false;
};

struct Physics::Core {
  struct BodySlot {
    std::uint32_t generation = 0;
    bool live = false;
    /// Its object was removed during a step; destroyed right after it.
    bool doomed = false;
    /// Its object moved during a step; the body follows right after it.
    bool movePending = false;
    /// Creation order: the body added first hears a contact first.
    std::uint64_t serial = 0;
    b2Body* body = nullptr;
    /// Valid while live and not doomed: the object tells us before it goes.
    DisplayObject* object = nullptr;
    ListenerList<PreCollisionListener> preCollision;
    ListenerList<CollisionListener> collision;
    // The object's place when body and object last agreed, so that a move of
    // one coordinate keeps the body's exact values for the others.
    Frame frame;
    float x = 0, y = 0, degrees = 0;
  };

  struct JointSlot {
    std::uint32_t generation = 0;
    bool live = false;
    b2Joint* joint = nullptr;
    BodyId a, b;
  };

  /// Rides on the display object and tells the core of moves and removal.
  class BodyAttachment final : public Attachment {
   public:
    BodyAttachment(std::weak_ptr<Core> core, const Core* owner, BodyId body)
        : core_(std::move(core)), owner_(owner), body_(body) {}
    void objectMoved() override {
      if (auto core = core_.lock()) core->objectMoved(body_);
    }
    void objectRemoved() override {
      if (auto core = core_.lock()) core->objectRemoved(body_);
    }
    const Core* owner() const { return owner_; }
    BodyId body() const { return body_; }

   private:
    std::weak_ptr<Core> core_;
    const Core* owner_;
    BodyId body_;
  };

  /// Box2D's contact callbacks, passed on to the bodies' listeners.
  class ContactReports final : public b2ContactListener {
   public:
    explicit ContactReports(Core& core) : core_(core) {}
    void BeginContact(b2Contact* contact) override { core_.reportCollision(contact, CollisionPhase::Began); }
    void EndContact(b2Contact* contact) override { core_.reportCollision(contact, CollisionPhase::Ended); }
    void PreSolve(b2Contact* contact, const b2Manifold*) override { core_.reportPreCollision(contact); }

   private:
    Core& core_;
  };

  Core() = default;
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  // physics.cpp
  void diagnose(const std::string& message) const;
  /// diagnose() as a callable, for guarded().
  auto reporter() const {
    return [this](const std::string& message) { diagnose(message); };
  }
  /// True (after a debug-build stop and a diagnostic) when the world is locked.
  bool refusedWhileLocked(const char* what) const;
  BodySlot* liveBody(BodyId id);
  const BodySlot* liveBody(BodyId id) const;
  BodyId idOf(std::uint32_t slot) const { return {slot, bodies[slot].generation}; }
  void objectMoved(BodyId id);
  void objectRemoved(BodyId id);
  void followObject(BodySlot& slot);
  void wakeAround(b2Body* body);
  void destroyBody(std::uint32_t slot);
  void freeJoint(std::uint32_t slot);
  void writeBack(BodySlot& slot);
  void destroyAll();

  // physics_shapes.cpp
  struct BuiltShape {
    bool isCircle = false;
    b2CircleShape circle;
    b2PolygonShape polygon;
    const b2Shape* shape() const { return isCircle ? static_cast<const b2Shape*>(&circle) : &polygon; }
  };
  /// The def's shapes in metres in the body's frame; false with a message naming what is wrong.
  static bool buildShapes(const DisplayObject& object, const BodyDef& def, std::vector<BuiltShape>& out,
                          std::string* error);
  static bool checkDef(const BodyDef& def, std::string* error);

  // physics.cpp, with the shapes built
  /// A body for `object` in a free slot, from a def and shapes already checked.
  BodyId makeBody(DisplayObject& object, const BodyDef& def, const std::vector<BuiltShape>& shapes,
                  const Frame& frame, b2Vec2 position, float angle);

  // physics_queries.cpp
  class ClosestHit;

  // physics_contacts.cpp
  void reportCollision(b2Contact* contact, CollisionPhase phase);
  void reportPreCollision(b2Contact* contact);

  std::unique_ptr<b2World> world;
  ContactReports reports{*this};
  std::vector<BodySlot> bodies = std::vector<BodySlot>(1);  // slot 0 is the null id
  std::vector<std::uint32_t> freeBodies;
  std::vector<JointSlot> joints = std::vector<JointSlot>(1);
  std::vector<std::uint32_t> freeJoints;
  std::vector<std::uint32_t> doomed;
  std::vector<std::uint32_t> pendingMoves;
  std::uint64_t nextSerial = 1;
  std::size_t bodyCount = 0;
  bool running = false;
  bool debugDraw = false;
  bool inStep = false;
  float gx = 0, gy = 9.8f;
  std::function<void(const std::string&)> report;
};

}  // namespace engine
