// Physics: the rigid-body world the pieces live in. 30 content units are one
// metre. Positions are content units with y down, angles degrees clockwise on
// the screen, velocities content units (or degrees) per second, forces in
// newtons and impulses in newton seconds applied as given, gravity in metres
// per second squared.
//
// A body rides on an existing display object: its origin is the object's
// position (the anchor point) and its shapes are given in the object's own
// frame, so it covers what is drawn whatever the anchor. Moving or turning the
// object moves the body; dynamic and kinematic bodies write their place back
// to the object after every step. Removing the object removes its body and the
// joints on it. Callers hold BodyId and JointId, which read as gone once the
// body or joint is; every operation on a gone id is a harmless no-op.
//
// During a step the world is locked: collision listeners may disable contacts,
// set velocities, apply forces and set flags, but never add or remove bodies
// or joints (a debug build stops on it; a release build refuses with a
// diagnostic). An object removed in a step loses its body right after it.
//
// A body's shapes are fixed when it is added: a later change of the object's
// size, anchor or scale does not reshape it (remove the body and add a new
// one). Objects with bodies may sit in groups that are moved or turned, but
// not scaled: the group's scale is not applied to the body. Moving the group
// itself does not move the bodies inside it.
// Depends on: the display tree; Box2D 2.4 in the .cpp files only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display/display_object.h"
#include "engine/display/geometry.h"

namespace engine {

inline constexpr float kUnitsPerMetre = 30;

enum class BodyType { Static, Kinematic, Dynamic };

/// One shape of a body, in the object's frame: x right, y down, 0,0 at the
/// object's position (its anchor point). The object's own scale, at the time
/// the body is added, applies to it (a mirrored object gets a mirrored body).
struct Shape {
  enum class Kind { DrawnRect, Rect, Circle, Polygon };
  Kind kind = Kind::DrawnRect;
  float left = 0, top = 0, width = 0, height = 0;  // Rect
  Point centre{};                                  // Circle
  float radius = 0;                                // Circle
  std::vector<Point> vertices;                     // Polygon: convex, 3 to 8 corners
};

/// The rectangle the object draws, wherever its anchor is.
Shape drawnRectShape();
/// A rectangle with its top left corner at left, top.
Shape rectShape(float left, float top, float width, float height);
/// A circle around centre (the anchor point unless given).
Shape circleShape(float radius, Point centre = {});
/// A convex polygon, corners in either winding.
Shape polygonShape(std::vector<Point> vertices);

/// What a body is made of. Fill in only what differs from defaultBodyDef().
struct BodyDef {
  BodyType type = BodyType::Dynamic;
  /// None means the object's drawn rectangle.
  std::vector<Shape> shapes;
  float density = 1;
  float friction = 0.3f;
  float bounce = 0.2f;
  /// Multiplies the world's gravity for this body alone.
  float gravityScale = 1;
  bool isSleepingAllowed = true;
  /// Reports collisions but pushes nothing and is never hit by a ray.
  bool isSensor = false;
  /// Continuous collision against dynamic bodies too (fast small pieces).
  bool bullet = false;
  bool fixedRotation = false;
};

BodyDef defaultBodyDef();

/// A body in the world; reads as gone once the body is removed.
struct BodyId {
  std::uint32_t slot = 0;  // 0: no body
  std::uint32_t generation = 0;
  bool operator==(const BodyId&) const = default;
};

/// A joint in the world; reads as gone once it or either of its bodies is removed.
struct JointId {
  std::uint32_t slot = 0;  // 0: no joint
  std::uint32_t generation = 0;
  bool operator==(const JointId&) const = default;
};

/// A contact about to be solved, as seen by one of its two bodies; valid
/// only during the listener's call.
struct PreCollision {
  BodyId self, other;
  DisplayObject& selfObject;
  DisplayObject& otherObject;
  bool enabled = true;
  /// The two bodies pass through each other for this step.
  void disable() { enabled = false; }
};

enum class CollisionPhase { Began, Ended };

/// Two shapes began or stopped touching, as seen by one of the two bodies;
/// valid only during the listener's call. A body with several shapes hears
/// once per pair of shapes.
struct Collision {
  CollisionPhase phase = CollisionPhase::Began;
  BodyId self, other;
  DisplayObject& selfObject;
  DisplayObject& otherObject;
};

using PreCollisionListener = std::function<void(PreCollision&)>;
using CollisionListener = std::function<void(const Collision&)>;

/// The closest shape on a ray.
struct RayHit {
  BodyId body;
  DisplayObject* object = nullptr;  // never null in a hit
  Point point{};
  /// The shape's outward normal where the ray enters it.
  Point normal{};
  /// How far along the ray, 0 at its start and 1 at its end.
  float fraction = 0;
};

/// One shape's outline in content units, for the debug overlay.
struct ShapeOutline {
  /// A closed loop (a circle comes as a many-sided polygon).
  std::vector<Point> points;
  bool isCircle = false;
  Point centre{};
  /// For a circle: the point of its rim that shows how far it has turned.
  Point rim{};
  BodyType type = BodyType::Static;
  bool awake = false;
  bool sensor = false;
};

class Physics final {
 public:
  Physics();
  ~Physics();
  Physics(const Physics&) = delete;
  Physics& operator=(const Physics&) = delete;

  // The world.

  /// Makes the world if there is none and sets it running.
  void start();
  /// Stops stepping; bodies stay where they are.
  void pause();
  /// Destroys the world with every body and joint in it.
  void stop();
  bool started() const;
  bool running() const;
  /// In metres per second squared, y down.
  void setGravity(float gx, float gy);
  float gravityX() const;
  float gravityY() const;
  /// One step of 1/60 s (8 velocity, 3 position iterations) when running;
  /// then dynamic bodies write their place back to their objects.
  void step();
  /// True during a step, while collision listeners run.
  bool isLocked() const;
  /// Where refusals and bad input are reported (the console by default).
  void setDiagnostics(std::function<void(const std::string&)> report);

  // Bodies.

  /// A body on the object; a null id, with a diagnostic, for bad input, an
  /// object that already has a body, a world not started or a locked world.
  BodyId addBody(DisplayObject& object, const BodyDef& def);
  /// Removes the object's body and its joints; false when it has none or the
  /// world is locked.
  bool removeBody(DisplayObject& object);
  bool removeBody(BodyId body);
  /// The object's body, or a null id.
  BodyId bodyOf(const DisplayObject& object) const;
  bool isAlive(BodyId body) const;
  /// The object the body rides on, or nullptr when the body is gone.
  DisplayObject* objectOf(BodyId body) const;
  BodyType bodyType(BodyId body) const;
  /// False when the world is locked.
  bool setBodyType(BodyId body, BodyType type);
  std::size_t bodyCount() const;

  // Motion, in content units per second and degrees per second.

  Point linearVelocity(BodyId body) const;
  void setLinearVelocity(BodyId body, float vx, float vy);
  float angularVelocity(BodyId body) const;
  void setAngularVelocity(BodyId body, float degreesPerSecond);
  /// A force in newtons at a point in content units, for the next step.
  void applyForce(BodyId body, float fx, float fy, float x, float y);
  /// An impulse in newton seconds at a point in content units.
  void applyLinearImpulse(BodyId body, float ix, float iy, float x, float y);
  bool isAwake(BodyId body) const;
  void setAwake(BodyId body, bool awake);
  /// Some dynamic body moves faster than `unitsPerSecond` or turns faster
  /// than `degreesPerSecond` (whether the scene has come to rest).
  bool anyMoving(float unitsPerSecond, float degreesPerSecond) const;

  // Collision reports: they belong to the body and go away with it. Each body
  // of a contact hears it, the body added first before the other; a body
  // removed in a step hears nothing more, and a contact that ends because a
  // body is removed reports nothing.

  /// Called before each step's solving of every touching contact of the body
  /// (sensors have none: they push nothing).
  void addPreCollisionListener(BodyId body, PreCollisionListener listener);
  /// Called when one of the body's shapes begins and ends touching another.
  void addCollisionListener(BodyId body, CollisionListener listener);
  /// Drops both kinds of listener from the body (safe from inside one).
  void clearListeners(BodyId body);

  // Joints.

  /// Pins two bodies together at a point in content units; they turn freely
  /// about it and do not collide with each other. A null id when refused.
  JointId addPivotJoint(BodyId a, BodyId b, Point anchor);
  /// False when the joint is gone or the world is locked.
  bool removeJoint(JointId joint);
  bool isAlive(JointId joint) const;

  // Queries.

  /// The closest shape from `from` to `to`. Sensors are never hit, and
  /// neither is a shape that contains the start point.
  std::optional<RayHit> rayCast(Point from, Point to) const;

  // Debug drawing.

  /// Outlines every shape over the scene, for designers.
  void setDebugDraw(bool on);
  bool debugDraw() const;
  /// Every shape's outline in content units.
  void forEachShapeOutline(const std::function<void(const ShapeOutline&)>& visit) const;

 private:
  // The world and its bodies live in a shared core, so that a display object
  // that outlives the physics can still tell its body it is gone, safely.
  struct Core;
  std::shared_ptr<Core> core_;
};

}  // namespace engine
