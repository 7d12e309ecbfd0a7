// What a piston's power makes of it: which piston it looks like, how long
// and how far its stroke goes. The level build and the editor's power
// slider both read it.
#pragma once

#include <cmath>

#include "engine/display/display_object.h"

namespace vimbrel {

struct PistonClass {
  /// Its picture; none in the gaps between the classes (and at 0), where the
  /// build shows the heavy piston and the editor keeps the picture it has.
  const char* image = nullptr;
  double pTime = 20;       // the stroke's length in ms
  double pXPosition = 0;   // how far it strokes, signed like the power
};

inline PistonClass pistonClass(double power) {
  const double a = std::abs(power);
  const double sign = power < 0 ? -1 : 1;
  if (a > 0 && a <= 3) return {"assets/lightThruster.png", 600, 5 * sign};
  if (a >= 4 && a <= 6) return {"assets/thruster.png", 400, 10 * sign};
  if (a > 8) return {"assets/heavyThruster.png", 200, 20 * sign};
  return {};
}

/// Shows a piston's power on it: the picture of its class, mirrored for a
/// power that pushes left. Between the classes the picture stays as it is;
/// a piston is built with the heavy one.
inline void showPistonPower(engine::DisplayObject& piston, double power) {
  const char* image = pistonClass(power).image;
  if (image && piston.kind() == engine::DisplayObject::Kind::Image) static_cast<engine::Image&>(piston).setImage(image);
  piston.setScale(power < 0 ? -1.0f : 1.0f, piston.yScale());
}

}  // namespace vimbrel
