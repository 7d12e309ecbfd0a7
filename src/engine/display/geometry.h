// Small geometry for the display tree: colours, points and 2D affine maps.
#pragma once

#include <cmath>
#include <optional>

namespace engine {

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
};

struct Point {
  float x = 0, y = 0;
};

/// Maps (x, y) to (a x + c y + tx, b x + d y + ty); y grows downwards and a
/// positive angle turns clockwise on the screen.
struct Affine {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static Affine translateRotateScale(float x, float y, float degrees, float sx, float sy) {
    const float r = degrees * 3.14159265358979f / 180.0f;
    const float cs = std::cos(r), sn = std::sin(r);
    return {cs * sx, sn * sx, -sn * sy, cs * sy, x, y};
  }
  Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  /// this after other: first `other`, then this.
  Affine operator*(const Affine& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  float determinant() const { return a * d - b * c; }
  /// Nothing for a singular transform (an object scaled to 0): no point maps
  /// back into it, so it must not be hit.
  std::optional<Affine> inverse() const {
    const float det = determinant();
    if (det == 0 || !std::isfinite(det)) return std::nullopt;
    const float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    const Affine out{ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
    for (float v : {out.a, out.b, out.c, out.d, out.tx, out.ty}) {
      if (!std::isfinite(v)) return std::nullopt;
    }
    return out;
  }
};

}  // namespace engine
