// Questions asked of the world: the closest shape on a ray, and every
// shape's outline for the debug overlay.
#include <cmath>

#include "engine/physics/physics_core.h"

namespace engine {
namespace {

constexpr int kCircleSides = 24;

Point worldUnits(const b2Transform& xf, const b2Vec2& local) { return toUnits(b2Mul(xf, local)); }

}  // namespace

// Keeps the nearest fixture that is solid, alive and does not hold the ray's
// start. Box2D's own shape tests already miss a shape the ray starts inside;
// the explicit test keeps that true for a start exactly on an edge as well.
class Physics::Core::ClosestHit final : public b2RayCastCallback {
 public:
  ClosestHit(const std::vector<BodySlot>& bodies, b2Vec2 start) : bodies_(bodies), start_(start) {}

  float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
    const auto slot = static_cast<std::uint32_t>(fixture->GetUserData().pointer);
    if (fixture->IsSensor() || bodies_[slot].doomed || fixture->TestPoint(start_)) return -1;  // not there
    fixture_ = fixture;
    point_ = point;
    normal_ = normal;
    fraction_ = fraction;
    return fraction;  // only nearer shapes from now on
  }

  b2Fixture* fixture_ = nullptr;
  b2Vec2 point_{0, 0}, normal_{0, 0};
  float fraction_ = 0;

 private:
  const std::vector<BodySlot>& bodies_;
  b2Vec2 start_;
};

std::optional<RayHit> Physics::rayCast(Point from, Point to) const {
  const Core& c = *core_;
  if (!c.world) return std::nullopt;
  if (!std::isfinite(from.x) || !std::isfinite(from.y) || !std::isfinite(to.x) || !std::isfinite(to.y)) {
    c.diagnose("rayCast: an end of the ray is not a number");
    return std::nullopt;
  }
  const b2Vec2 a = toMetres(from.x, from.y), b = toMetres(to.x, to.y);
  if (b2DistanceSquared(a, b) <= 0) return std::nullopt;  // Box2D asserts on a ray of no length
  Core::ClosestHit hit(c.bodies, a);
  c.world->RayCast(&hit, a, b);
  if (!hit.fixture_) return std::nullopt;
  const auto slot = static_cast<std::uint32_t>(hit.fixture_->GetUserData().pointer);
  return RayHit{.body = c.idOf(slot),
                .object = c.bodies[slot].object,
                .point = toUnits(hit.point_),
                .normal = {hit.normal_.x, hit.normal_.y},
                .fraction = hit.fraction_};
}

void Physics::forEachShapeOutline(const std::function<void(const ShapeOutline&)>& visit) const {
  const Core& c = *core_;
  ShapeOutline outline;
  for (std::size_t i = 1; i < c.bodies.size(); ++i) {
    const Core::BodySlot& slot = c.bodies[i];
    if (!slot.live || slot.doomed) continue;
    const b2Body& body = *slot.body;
    const b2Transform& xf = body.GetTransform();
    outline.type = body.GetType() == b2_staticBody      ? BodyType::Static
                   : body.GetType() == b2_kinematicBody ? BodyType::Kinematic
                                                        : BodyType::Dynamic;
    outline.awake = body.IsAwake();
    for (const b2Fixture* f = body.GetFixtureList(); f; f = f->GetNext()) {
      outline.points.clear();
      outline.sensor = f->IsSensor();
      if (f->GetType() == b2Shape::e_circle) {
        const auto& circle = *static_cast<const b2CircleShape*>(f->GetShape());
        outline.isCircle = true;
        outline.centre = worldUnits(xf, circle.m_p);
        outline.rim = worldUnits(xf, circle.m_p + b2Vec2(circle.m_radius, 0));
        for (int k = 0; k < kCircleSides; ++k) {
          const float angle = 2 * kPi * static_cast<float>(k) / kCircleSides;
          const b2Vec2 p = circle.m_p + circle.m_radius * b2Vec2(std::cos(angle), std::sin(angle));
          outline.points.push_back(worldUnits(xf, p));
        }
      } else if (f->GetType() == b2Shape::e_polygon) {
        const auto& polygon = *static_cast<const b2PolygonShape*>(f->GetShape());
        outline.isCircle = false;
        outline.centre = worldUnits(xf, polygon.m_centroid);
        outline.rim = outline.centre;
        for (int k = 0; k < polygon.m_count; ++k) outline.points.push_back(worldUnits(xf, polygon.m_vertices[k]));
      } else {
        continue;  // we make no other kind
      }
      visit(outline);
    }
  }
}

}  // namespace engine
