// The design's numbers are doubles, as JSON reads them; the display and the
// physics take floats. The pieces convert them with this one function.
#pragma once

namespace vimbrel {

/// A design number (a place, a size, a turn, a power) as the display and
/// the physics take it.
constexpr float toFloat(double v) { return static_cast<float>(v); }

}  // namespace vimbrel
