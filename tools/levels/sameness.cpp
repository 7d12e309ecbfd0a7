#include "sameness.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "play/level_design.h"
#include "play/piece_kinds.h"

namespace vimbrel::levels {
namespace {

constexpr double kRadians = 3.14159265358979323846 / 180;
constexpr double kScreenWidth = 480;
// A pair of pieces this far apart (in place, size and facing together)
// counts as not matched at all.
constexpr double kFarApart = 60;
// A ball matched with a ring: alike, not the same.
constexpr double kOtherKind = 0.1;
// A layout of fewer pieces than this counts as this many, its missing ones
// unmatched: a lone ball is found in every level that has a ball.
constexpr double kFewestPieces = 3;
// Shifts up to this are free; a layout moved further is less the same level.
constexpr double kFreeShift = 30;
constexpr double kShiftPerUnit = 1.0 / 400;
// A piece one level has beyond what the other's are matched with weighs this
// much: a level with a piece added is still much the same level.
constexpr double kExtraPiece = 0.5;
// A degree of facing weighs as much as half a unit of place.
constexpr double kPerDegree = 0.5;

double angleOf(double x, double y) { return std::atan2(y, x) / kRadians; }

double facingDifference(const LayoutPoint& a, double facingB) {
  const double period = a.line ? 180 : 360;
  double d = std::fmod(std::abs(a.facing - facingB), period);
  return std::min(d, period - d);
}

// The layout mirrored left for right and shifted.
LayoutPoint moved(const LayoutPoint& p, bool mirror, double dx, double dy) {
  LayoutPoint out = p;
  if (mirror) out.x = kScreenWidth - p.x, out.facing = p.faces ? 180 - p.facing : 0;
  out.x += dx, out.y += dy;
  return out;
}

// Balls and rings roll alike; every other kind matches only its own.
std::string classOf(const std::string& kind) {
  return isKind(kind, Kind::Donut) ? std::string(pieceKind(Kind::Circle).name) : kind;
}

double pairCost(const LayoutPoint& a, const LayoutPoint& b) {
  const double apart = std::hypot(a.x - b.x, a.y - b.y) + (std::abs(a.w - b.w) + std::abs(a.h - b.h)) / 2 +
                       (a.faces ? kPerDegree * facingDifference(a, b.facing) : 0);
  return std::min(1.0, apart / kFarApart + (a.kind == b.kind ? 0 : kOtherKind));
}

struct Match {
  double cost = 0;                 // normalised
  double meanDx = 0, meanDy = 0;   // of the pairs that matched
};

// The greedy best match of same-kind pieces: the cheapest pairs first.
Match match(const std::vector<LayoutPoint>& a, const std::vector<LayoutPoint>& b) {
  struct Pair {
    double cost;
    std::size_t i, j;
  };
  std::vector<Pair> pairs;
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (std::size_t j = 0; j < b.size(); ++j) {
      if (classOf(a[i].kind) == classOf(b[j].kind)) pairs.push_back({pairCost(a[i], b[j]), i, j});
    }
  }
  std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& x, const Pair& y) { return x.cost < y.cost; });
  std::vector<bool> usedA(a.size()), usedB(b.size());
  double total = 0;
  std::size_t matched = 0, close = 0;
  Match m;
  for (const Pair& p : pairs) {
    if (usedA[p.i] || usedB[p.j]) continue;
    usedA[p.i] = usedB[p.j] = true;
    total += p.cost;
    ++matched;
    if (p.cost < 1) {
      ++close;
      m.meanDx += b[p.j].x - a[p.i].x, m.meanDy += b[p.j].y - a[p.i].y;
    }
  }
  // The smaller layout found in the larger, and the larger's extra pieces at their lower weight.
  const double fewer = std::max(kFewestPieces, static_cast<double>(std::min(a.size(), b.size())));
  const auto more = static_cast<double>(std::max(a.size(), b.size()));
  const auto both = static_cast<double>(matched);
  m.cost = (total + fewer - both) / fewer + (more > 0 ? kExtraPiece * (more - both) / more : 0);
  if (close) m.meanDx /= static_cast<double>(close), m.meanDy /= static_cast<double>(close);
  return m;
}

std::vector<LayoutPoint> transformed(const std::vector<LayoutPoint>& a, bool mirror, double dx, double dy) {
  std::vector<LayoutPoint> out;
  for (const auto& p : a) out.push_back(moved(p, mirror, dx, dy));
  return out;
}

}  // namespace

std::vector<LayoutPoint> layoutOf(const nlohmann::json& record) {
  std::vector<LayoutPoint> out;
  for (const PiecePlace& piece : piecesOf(record)) {
    // The men stand in a row on the floor in most levels: they tell levels
    // apart less than they hide a repeat.
    const PieceKind* row = findKind(piece.kind);
    if (!row || row->kind == Kind::Man) continue;
    const nlohmann::json* place = placementRecord(record, piece.kind, piece.index);
    if (!place) continue;
    auto n = [place](const char* key) { return placementNumber(*place, key); };
    LayoutPoint p{.kind = piece.kind, .x = n("xposition"), .y = n("yposition"), .w = n("width"), .h = n("height")};
    const double r = n("rotation");
    // A block's line is its long side's.
    const double axis = p.h > p.w ? r + 90 : r;
    if (row->sidesSwapped) std::swap(p.w, p.h);  // drawn with its record's height as its width
    switch (row->kind) {
      case Kind::Straight:
        // Placed by the middle of its left end.
        p.x += p.w / 2 * std::cos(r * kRadians), p.y += p.w / 2 * std::sin(r * kRadians);
        p.facing = axis, p.line = true;
        break;
      case Kind::Seesaw:
        // Placed by its pivot, the middle of its right side.
        p.x -= p.w / 2 * std::cos(r * kRadians), p.y -= p.w / 2 * std::sin(r * kRadians);
        p.facing = axis, p.line = true;
        break;
      case Kind::Box:
      case Kind::Bounce: p.facing = axis, p.line = true; break;
      case Kind::Triangle: {
        // The slope's outward side: away from the right angle at the lower right, turned.
        const double nx = -p.h / 2, ny = -p.w / 2, c = std::cos(r * kRadians), s = std::sin(r * kRadians);
        p.facing = angleOf(nx * c - ny * s, nx * s + ny * c);
        p.faces = true;
        break;
      }
      case Kind::Piston:
        p.facing = n("power") < 0 ? 180 : 0;
        p.faces = true;
        break;
      case Kind::Wrecking:
        p.x = n("xBall"), p.y = n("yBall");
        p.facing = angleOf(n("xBall") - n("xBass"), n("yBall") - n("yBass"));
        p.faces = true;
        break;
      case Kind::Circle:
      case Kind::Donut:
      case Kind::Square:
      case Kind::Spill:
      case Kind::Explosion:
      case Kind::Man: break;  // a point without a facing
    }
    p.faces = p.faces || p.line;
    out.push_back(p);
  }
  return out;
}

Sameness sameness(const std::vector<LayoutPoint>& a, const std::vector<LayoutPoint>& b) {
  Sameness best;
  if (a.empty() && b.empty()) return {0, false, 0, 0};
  if (a.empty() || b.empty()) return best;
  // Shifts to try: the one that brings the middles together, and those that
  // bring a piece of the rarest kind both share onto one of the other's.
  std::map<std::string, std::pair<int, int>> counts;
  for (const auto& p : a) ++counts[classOf(p.kind)].first;
  for (const auto& p : b) ++counts[classOf(p.kind)].second;
  std::string rarest;
  int fewest = 1 << 30;
  for (const auto& [kind, c] : counts) {
    const int pairs = c.first * c.second;
    if (pairs > 0 && pairs < fewest) fewest = pairs, rarest = kind;
  }
  for (const bool mirror : {false, true}) {
    const auto base = transformed(a, mirror, 0, 0);
    std::vector<std::pair<double, double>> shifts = {{0, 0}};
    double ax = 0, ay = 0, bx = 0, by = 0;
    for (const auto& p : base) ax += p.x / static_cast<double>(base.size()), ay += p.y / static_cast<double>(base.size());
    for (const auto& p : b) bx += p.x / static_cast<double>(b.size()), by += p.y / static_cast<double>(b.size());
    shifts.push_back({bx - ax, by - ay});
    for (const auto& p : base) {
      for (const auto& q : b) {
        if (classOf(p.kind) == rarest && classOf(q.kind) == rarest) shifts.push_back({q.x - p.x, q.y - p.y});
      }
    }
    for (auto [dx, dy] : shifts) {
      // Then let the shift settle on the mean offset of what matched.
      for (int round = 0; round < 3; ++round) {
        const Match m = match(transformed(base, false, dx, dy), b);
        const double cost = std::min(1.0, m.cost + std::max(0.0, std::hypot(dx, dy) - kFreeShift) * kShiftPerUnit);
        if (cost < best.distance) best = {cost, mirror, dx, dy};
        if (std::abs(m.meanDx) < 0.01 && std::abs(m.meanDy) < 0.01) break;
        dx += m.meanDx, dy += m.meanDy;
      }
    }
  }
  return best;
}

std::vector<ClosePair> closePairs(const Designs& designs, double threshold) {
  std::vector<std::vector<LayoutPoint>> layouts(73);
  std::vector<bool> has(73, false);
  for (int scene = 1; scene <= 72; ++scene) {
    if (const nlohmann::json* record = designs.recordOf(scene)) layouts[scene] = layoutOf(*record), has[scene] = true;
  }
  std::vector<ClosePair> out;
  for (int i = 1; i <= 72; ++i) {
    for (int j = i + 1; j <= 72; ++j) {
      if (!has[i] || !has[j]) continue;
      const Sameness s = sameness(layouts[i], layouts[j]);
      if (s.distance < threshold) out.push_back({i, j, s});
    }
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const ClosePair& x, const ClosePair& y) { return x.same.distance < y.same.distance; });
  return out;
}

}  // namespace vimbrel::levels
