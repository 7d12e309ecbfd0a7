// Shapes given in an object's frame, checked and turned into Box2D shapes in
// metres. Box2D asserts on degenerate shapes, so everything it would refuse
// is refused here first, with a message that says which shape and why.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/physics/physics_core.h"
#include "engine/storage/number_text.h"

namespace engine {
namespace {

// Box2D merges corners closer than this and asserts on a polygon whose area
// is about zero; a little above its own limits keeps well clear of both.
constexpr float kWeldDistance = 0.5f * b2_linearSlop;
constexpr float kMinArea = 1e-5f;  // square metres: about a hundredth of a square unit

bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The object's scale applies to its shapes; the result is in metres.
b2Vec2 scaled(const DisplayObject& object, Point p) {
  // Scaling comes before the change to metres, and a negative scale is kept, so a mirrored object
  // gets mirrored corners.
  return toMetres(p.x * object.xScale(), p.y * object.yScale());
}

// Scales two opposite corners and rebuilds the box from them, because a negative scale swaps the
// sides. With left -10, width 20 and xScale -2 the corners land at 20 and -20 units, which still
// gives a half width of 20 about 0.
bool buildRect(const DisplayObject& o, float left, float top, float width, float height, b2PolygonShape& out,
               std::string* error) {
  if (!finite({left, top}) || !finite({width, height})) {
    *error = "rectangle has a size or place that is not a number";
    return false;
  }
  const b2Vec2 a = scaled(o, {left, top}), b = scaled(o, {left + width, top + height});
  const float hx = std::abs(b.x - a.x) / 2, hy = std::abs(b.y - a.y) / 2;
  // hx and hy are half sizes, so four times their product is the full area in square metres.
  if (4 * hx * hy <= kMinArea) {
    *error = "rectangle " + numberText(width * std::abs(o.xScale())) + " by " +
             numberText(height * std::abs(o.yScale())) + " is too small (it needs some area)";
    return false;
  }
  out.SetAsBox(hx, hy, b2Vec2((a.x + b.x) / 2, (a.y + b.y) / 2), 0);
  return true;
}

bool buildCircle(const DisplayObject& o, const Shape& shape, b2CircleShape& out, std::string* error) {
  // A Box2D circle cannot become an ellipse, so under uneven scales the larger magnitude wins:
  // scales 2 and -3 turn radius 10 into 30 units. The centre still follows each axis with its own
  // sign.
  const float scale = std::max(std::abs(o.xScale()), std::abs(o.yScale()));
  if (!std::isfinite(shape.radius) || !finite(shape.centre)) {
    *error = "circle has a radius or centre that is not a number";
    return false;
  }
  // The scale here is a positive magnitude, as buildShapes() has refused zero scales, so only the
  // radius can bring this to zero or below.
  if (shape.radius * scale <= 0) {
    *error = "circle radius must be positive, got " + numberText(shape.radius * scale);
    return false;
  }
  out.m_radius = shape.radius * scale / kUnitsPerMetre;
  out.m_p = scaled(o, shape.centre);
  return true;
}

bool buildPolygon(const DisplayObject& o, const Shape& shape, b2PolygonShape& out, std::string* error) {
  const std::size_t n = shape.vertices.size();
  // The upper limit also guards the fixed array below, so this has to come before any corner is
  // stored.
  if (n < 3 || n > b2_maxPolygonVertices) {
    *error = "polygon needs 3 to " + std::to_string(b2_maxPolygonVertices) + " corners, got " + std::to_string(n);
    return false;
  }
  b2Vec2 points[b2_maxPolygonVertices];
  for (std::size_t i = 0; i < n; ++i) {
    if (!finite(shape.vertices[i])) {
      *error = "polygon corner " + std::to_string(i + 1) + " is not a number";
      return false;
    }
    points[i] = scaled(o, shape.vertices[i]);
    // Corners are compared after scaling, each with all those before it, so distinct corners that
    // a small scale brings together are refused too.
    for (std::size_t j = 0; j < i; ++j) {
      if (b2DistanceSquared(points[i], points[j]) < kWeldDistance * kWeldDistance) {
        *error = "polygon corners " + std::to_string(j + 1) + " and " + std::to_string(i + 1) + " are the same point";
        return false;
      }
    }
  }
  // Convex in either winding: every turn goes the same way.
  float area = 0;
  bool left = false, right = false;
  // The cross product of two successive edges is positive for a turn one way, negative for the
  // other and zero on a straight run, which sets neither flag. The same loop sums the signed area:
  // the square (0,0), (1,0), (1,1), (0,1) turns by +1 four times and adds 0, 0.5, 0.5 and 0,
  // giving 1.
  for (std::size_t i = 0; i < n; ++i) {
    const b2Vec2 a = points[i], b = points[(i + 1) % n], c = points[(i + 2) % n];
    const float turn = b2Cross(b - a, c - b);
    left = left || turn > 0;
    right = right || turn < 0;
    area += b2Cross(a, b) / 2;
  }
  if (left && right) {
    *error = "polygon is not convex (split it into convex shapes)";
    return false;
  }
  // The sum is negative for the opposite winding, so only its size counts.
  if (std::abs(area) <= kMinArea) {
    *error = "polygon is too small or flat (it needs some area)";
    return false;
  }
  out.Set(points, static_cast<int32>(n));
  return true;
}

}  // namespace

Shape drawnRectShape() { return Shape{}; }

Shape rectShape(float left, float top, float width, float height) {
  return Shape{.kind = Shape::Kind::Rect, .left = left, .top = top, .width = width, .height = height};
}

Shape circleShape(float radius, Point centre) {
  return Shape{.kind = Shape::Kind::Circle, .centre = centre, .radius = radius};
}

Shape polygonShape(std::vector<Point> vertices) {
  return Shape{.kind = Shape::Kind::Polygon, .vertices = std::move(vertices)};
}

bool Physics::Core::checkDef(const BodyDef& def, std::string* error) {
  // Returns false in every case, so a check can fill in the message and leave in one statement, as
  // in "density must be 0 or more, got -1".
  const auto bad = [&](const char* field, float value, const char* rule) {
    *error = std::string(field) + " " + rule + ", got " + numberText(value);
    return false;
  };
  // The finite test is needed beside the comparison: NaN < 0 is false, so NaN would otherwise
  // pass.
  if (!std::isfinite(def.density) || def.density < 0) return bad("density", def.density, "must be 0 or more");
  if (!std::isfinite(def.friction) || def.friction < 0) return bad("friction", def.friction, "must be 0 or more");
  if (!std::isfinite(def.bounce) || def.bounce < 0) return bad("bounce", def.bounce, "must be 0 or more");
  if (!std::isfinite(def.gravityScale)) return bad("gravityScale", def.gravityScale, "must be a number");
  // An enum can hold a value outside its names after a cast; the default refuses it.
  switch (def.type) {
    case BodyType::Static:
    case BodyType::Kinematic:
    case BodyType::Dynamic: break;
    default: *error = "unknown body type"; return false;
  }
  return true;
}

// Stops at the first shape that fails, leaving out partly filled, so out is usable only when this
// returns true.
bool Physics::Core::buildShapes(const DisplayObject& object, const BodyDef& def, std::vector<BuiltShape>& out,
                                std::string* error) {
  // Checked once for all shapes; the builders below rely on finite, nonzero scales.
  if (!finite({object.xScale(), object.yScale()}) || object.xScale() == 0 || object.yScale() == 0) {
    *error = "the object's scale is zero or not a number";
    return false;
  }
  static const std::vector<Shape> kDrawnRect{drawnRectShape()};
  const std::vector<Shape>& shapes = def.shapes.empty() ? kDrawnRect : def.shapes;
  // out must come in empty: resize() keeps existing entries, and isCircle is only ever set to true
  // below.
  out.resize(shapes.size());
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    const Shape& s = shapes[i];
    BuiltShape& built = out[i];
    std::string why;
    bool ok = false;
    switch (s.kind) {
      case Shape::Kind::DrawnRect:
        // The object's frame has its origin at the anchor, so anchorX 0.5 and width 100 give a
        // rectangle from -50 to 50.
        ok = buildRect(object, -object.anchorX() * object.width(), -object.anchorY() * object.height(),
                       object.width(), object.height(), built.polygon, &why);
        break;
      case Shape::Kind::Rect: ok = buildRect(object, s.left, s.top, s.width, s.height, built.polygon, &why); break;
      case Shape::Kind::Circle:
        built.isCircle = true;
        ok = buildCircle(object, s, built.circle, &why);
        break;
      case Shape::Kind::Polygon: ok = buildPolygon(object, s, built.polygon, &why); break;
      default: why = "unknown shape kind"; break;
    }
    if (!ok) {
      *error = "shape " + std::to_string(i + 1) + ": " + why;
      return false;
    }
  }
  return true;
}

}  // namespace engine
