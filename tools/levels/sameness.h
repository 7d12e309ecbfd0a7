// How alike two levels' layouts are, seen through mirroring (left for
// right) and shifting: each piece but the men is a point with its kind, its
// size and which way it faces; the best match of the two sets of points
// over a mirror and a shift costs 0 for the same layout and 1 for nothing
// alike. The smaller layout is looked for in the larger (a level with a
// piece added is still much the same level), the larger's extra pieces
// weigh half, and a shift of more than 30 units costs a little.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "designs.h"

namespace vimbrel::levels {

/// One piece of a layout as the sameness sees it.
struct LayoutPoint {
  std::string kind;
  double x = 0, y = 0;    // the middle of what it draws
  double w = 0, h = 0;    // its size
  double facing = 0;      // degrees: a bar's or plank's line (mod 180), a
                          // slope's outward side, a piston's push, a rod's hang
  bool faces = false;     // it has a facing (a ball has none)
  bool line = false;      // its facing is a line's, the same either way round
};

std::vector<LayoutPoint> layoutOf(const nlohmann::json& record);

struct Sameness {
  double distance = 1;  // 0: the same layout; 1: nothing alike
  bool mirrored = false;
  double dx = 0, dy = 0;  // the shift (after the mirror) that matches best
};

Sameness sameness(const std::vector<LayoutPoint>& a, const std::vector<LayoutPoint>& b);

/// Pairs of levels closer than this are repeats. Chosen from pairs that
/// players called repeats and pairs they did not (docs/decisions.md).
inline constexpr double kSameLayout = 0.45;

struct ClosePair {
  int a = 0, b = 0;  // scene numbers, a < b
  Sameness same;
};

/// Every pair of levels (scene numbers 1 to 72) closer than `threshold`, the closest first.
std::vector<ClosePair> closePairs(const Designs& designs, double threshold);

}  // namespace vimbrel::levels
