// Naive forecasters: players who forecast from the still picture and the
// first motions, without the physics. If one of them wins a level, the level
// asks for no thinking. They see where every piece and man stands as built
// and which pieces start to move and which way (the first quarter second of
// the watched run); nothing later.
//   along the path: the men along the first mover's path, nearest first: a
//     straight line in the way it first moves, down along each surface it
//     meets and straight on past its end;
//   nearest man: for each piece that strikes, the man nearest to it, the
//     nearest pairs first;
//   first motions: every piece that moves at the start goes on along a plain
//     fall or roll (gravity and the one surface it rests on, nothing it would
//     meet), and the men it would pass, in order of time;
//   the row: the men in the order they stand, from the end of their row
//     nearer the first mover.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "thinking.h"
#include "play/piece_kinds.h"

namespace vimbrel::levels {
namespace {

// What counts as "at the start": movers that began within this time.
constexpr double kStartMs = 250;
constexpr double kManHalfWidth = 13, kManHalfHeight = 30;
// A disc rolling without slipping down a slope: 2/3 of the slope's pull.
constexpr double kRolling = 2.0 / 3;
constexpr double kDt = 1.0 / 120;
constexpr double kHorizonS = 6;
// A point of a piece's path "passes" a man when the piece overlaps his body.
constexpr double kPassGap = 0;
// Motion shorter than this in the first quarter second is no motion.
constexpr double kStill = 0.5;

struct Vec {
  double x = 0, y = 0;
};
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator*(Vec a, double k) { return {a.x * k, a.y * k}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
double length(Vec a) { return std::hypot(a.x, a.y); }
Vec of(TracePoint p) { return {p.x, p.y}; }

double gapToMan(const TracedMan& man, Vec c, double radius) {
  const double dx = std::max(0.0, std::abs(c.x - man.x) - kManHalfWidth);
  const double dy = std::max(0.0, std::abs(c.y - man.y) - kManHalfHeight);
  return std::hypot(dx, dy) - radius;
}

bool onBoard(Vec p) { return p.x > -60 && p.x < 540 && p.y > -60 && p.y < 420; }

// A piece's size across its motion: a round piece's radius, else half its
// smaller side.
double halfWidth(const TracedPiece& piece) {
  if (piece.round) return piece.radius;
  if (piece.outline.size() < 2) return 1;
  double least = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < piece.outline.size(); ++i) {
    least = std::min(least, length(of(piece.outline[i]) - of(piece.outline[(i + 1) % piece.outline.size()])));
  }
  return least / 2;
}

// The episodes of the pieces that move at the start, the first first.
std::vector<const Episode*> startMovers(const Trace& trace) {
  std::vector<const Episode*> out;
  for (const Episode& e : trace.episodes) {
    const bool pushedAtStart =
        e.cause >= 0 && isKind(trace.pieces[static_cast<std::size_t>(e.cause)].kind, Kind::Piston);
    if (e.ms <= kStartMs && (e.cause < 0 || pushedAtStart)) out.push_back(&e);
  }
  std::stable_sort(out.begin(), out.end(), [](const Episode* a, const Episode* b) { return a->ms < b->ms; });
  return out;
}

// The first mover: the first piece that moves by itself.
const Episode* firstMover(const Trace& trace) {
  for (const Episode* e : startMovers(trace)) {
    if (e->cause < 0 && length(of(e->to) - of(e->from)) > kStill) return e;
  }
  return nullptr;
}

void addOnce(Forecast& list, int man) {
  if (std::find(list.begin(), list.end(), man) == list.end()) list.push_back(man);
}

// The gap from a point to a piece's outline (negative inside), and the edge nearest it.
double gapToOutline(const TracedPiece& surface, Vec c, Vec* a, Vec* b) {
  const auto& o = surface.outline;
  double best = std::numeric_limits<double>::infinity();
  bool inside = o.size() >= 3;
  for (std::size_t i = 0; i < o.size(); ++i) {
    const Vec p = of(o[i]), q = of(o[(i + 1) % o.size()]);
    const Vec pq = q - p;
    const double len2 = dot(pq, pq);
    if (len2 <= 0) continue;
    const double t = std::clamp(dot(c - p, pq) / len2, 0.0, 1.0);
    const double d = length(c - (p + pq * t));
    if (d < best) {
      best = d;
      if (a) *a = p, *b = q;
    }
    // Inside a convex outline: on the same side of every edge.
    const double side = pq.x * (c.y - p.y) - pq.y * (c.x - p.x);
    const double first = (of(o[1]) - of(o[0])).x * (c.y - o[0].y) - (of(o[1]) - of(o[0])).y * (c.x - o[0].x);
    if ((side > 0) != (first > 0)) inside = false;
  }
  return inside ? -best : best;
}

Forecast alongThePath(const Trace& trace) {
  const Episode* e = firstMover(trace);
  if (!e) return {};
  const TracedPiece& piece = trace.pieces[static_cast<std::size_t>(e->piece)];
  const double r = halfWidth(piece);
  Vec at = of(e->from), d = of(e->to) - at;
  d = d * (1 / length(d));
  // On in a straight line; where it meets a surface, down along it (on the
  // flat, on the way it was going), and on past its end; nothing else.
  constexpr double kStep = 2;
  constexpr int kSurfaces = 4;
  std::vector<std::pair<double, int>> passed;
  std::vector<bool> seen(trace.men.size(), false);
  int surfaces = 0;
  int lastSurface = -1;
  for (double s = 0; s < 1500 && onBoard(at); s += kStep) {
    for (std::size_t m = 0; m < trace.men.size(); ++m) {
      if (!seen[m] && gapToMan(trace.men[m], at, r) <= kPassGap) seen[m] = true, passed.push_back({s, trace.men[m].index});
    }
    const Vec next = at + d * kStep;
    int hit = -1;
    Vec a, b;
    for (std::size_t i = 0; i < trace.pieces.size() && hit < 0 && piece.round; ++i) {
      const TracedPiece& surface = trace.pieces[i];
      if (surface.dynamic || surface.outline.size() < 2 || static_cast<int>(i) == e->piece) continue;
      if (gapToOutline(surface, next, &a, &b) < r - 0.5 && static_cast<int>(i) != lastSurface) hit = static_cast<int>(i);
    }
    if (hit < 0) {
      at = next;
      continue;
    }
    if (++surfaces > kSurfaces) break;
    lastSurface = hit;
    Vec along = (b - a) * (1 / std::max(1e-9, length(b - a)));
    if (std::abs(along.y) > 0.05) {
      if (along.y < 0) along = along * -1;
    } else if (std::abs(dot(along, d)) < 0.05) {
      break;  // straight down onto the flat: it stops there
    } else if (dot(along, d) < 0) {
      along = along * -1;
    }
    d = along;
  }
  std::stable_sort(passed.begin(), passed.end());
  Forecast out;
  for (const auto& [s, man] : passed) addOnce(out, man);
  return out;
}

Forecast nearestMan(const Trace& trace) {
  // Every striking piece's men by distance; the nearest of each piece first,
  // then each piece's second nearest, and so on.
  std::vector<std::vector<std::pair<double, int>>> byPiece;
  for (const TracedPiece& piece : trace.pieces) {
    if (!piece.dynamic || !piece.strikes) continue;
    std::vector<std::pair<double, int>> men;
    for (const TracedMan& man : trace.men) men.push_back({gapToMan(man, of(piece.centre), piece.radius), man.index});
    std::stable_sort(men.begin(), men.end());
    byPiece.push_back(std::move(men));
  }
  Forecast out;
  for (std::size_t rank = 0; rank < trace.men.size(); ++rank) {
    std::vector<std::pair<double, int>> level;
    for (const auto& men : byPiece) {
      if (rank < men.size()) level.push_back(men[rank]);
    }
    std::stable_sort(level.begin(), level.end());
    for (const auto& [gap, man] : level) addOnce(out, man);
  }
  return out;
}

// The edge of a surface a round piece rests on: the one nearest its centre.
bool restingEdge(const TracedPiece& surface, Vec centre, Vec& a, Vec& b) {
  if (surface.outline.size() < 2) return false;
  return std::isfinite(gapToOutline(surface, centre, &a, &b));
}

// When the piece of a start episode would pass each man, on a plain fall or
// roll from where it starts, meeting nothing.
void plainMotion(const Trace& trace, const Episode& e, std::vector<std::pair<double, int>>& passes) {
  const TracedPiece& piece = trace.pieces[static_cast<std::size_t>(e.piece)];
  if (!piece.round) return;
  const double g = trace.gravity * piece.gravityScale;
  const Vec from = of(e.from);
  const double span = std::max(1e-3, (e.toMs - e.ms) / 1000);
  // Set moving by itself: from rest; pushed by a piston: at the speed it was given.
  Vec v = e.cause < 0 ? Vec{} : (of(e.to) - from) * (1 / span);
  std::map<int, double> passed;
  auto look = [&](Vec at, double t) {
    for (const TracedMan& man : trace.men) {
      if (!passed.count(man.index) && gapToMan(man, at, piece.radius) <= kPassGap) passed[man.index] = e.ms + t * 1000;
    }
  };
  Vec p = from;
  double t = 0;
  if (isKind(piece.kind, Kind::Wrecking)) {
    // A pendulum about its anchor.
    const Vec arm = from - of(piece.anchor);
    const double len = length(arm);
    if (len < 1) return;
    double angle = std::atan2(arm.x, arm.y), speed = 0;  // from straight down
    for (; t < kHorizonS; t += kDt) {
      speed += -(g / len) * std::sin(angle) * kDt;
      angle += speed * kDt;
      look(of(piece.anchor) + Vec{std::sin(angle), std::cos(angle)} * len, t);
    }
  } else {
    // Along the surface it rests on, then a free fall.
    Vec a, b;
    const bool resting = e.restsOn >= 0 && restingEdge(trace.pieces[static_cast<std::size_t>(e.restsOn)], from, a, b);
    if (resting) {
      Vec along = (b - a) * (1 / std::max(1e-9, length(b - a)));
      const double slope = along.y;
      const Vec seen = of(e.to) - from;
      if (std::abs(slope) < 1e-3 ? dot(seen, along) < 0 : slope < 0) along = along * -1;
      double s = dot(v, along);
      const double low = std::min(dot(a - from, along), dot(b - from, along));
      const double high = std::max(dot(a - from, along), dot(b - from, along));
      double pos = 0;  // along the edge from where it starts
      bool off = false;
      for (; t < kHorizonS && !off; t += kDt) {
        s += g * kRolling * along.y * kDt;
        pos += s * kDt;
        p = from + along * pos;
        look(p, t);
        off = pos > high || pos < low;  // off the end of its surface
      }
      v = off ? along * s : Vec{};
      if (!off) t = kHorizonS;  // still on its surface, or at rest on the flat
    }
    for (; t < kHorizonS && onBoard(p); t += kDt) {
      v.y += g * kDt;
      p = p + v * kDt;
      look(p, t);
    }
  }
  for (const auto& [man, ms] : passed) passes.push_back({ms, man});
}

Forecast firstMotions(const Trace& trace) {
  std::vector<std::pair<double, int>> passes;
  for (const Episode* e : startMovers(trace)) plainMotion(trace, *e, passes);
  std::stable_sort(passes.begin(), passes.end());
  Forecast out;
  for (const auto& [ms, man] : passes) addOnce(out, man);
  return out;
}

Forecast theRow(const Trace& trace) {
  const Episode* e = firstMover(trace);
  if (!e || trace.men.empty()) return {};
  // From the end of the row nearer the mover to the far end.
  double middle = 0;
  for (const TracedMan& man : trace.men) middle += man.x / static_cast<double>(trace.men.size());
  const bool fromLeft = e->from.x <= middle;
  std::vector<std::pair<double, int>> row;
  for (const TracedMan& man : trace.men) row.push_back({fromLeft ? man.x : -man.x, man.index});
  std::stable_sort(row.begin(), row.end());
  Forecast out;
  for (const auto& [x, man] : row) addOnce(out, man);
  return out;
}

}  // namespace

std::vector<NaiveGuess> naiveForecasts(const Trace& trace) {
  return {{"along the path", alongThePath(trace)},
          {"nearest man", nearestMan(trace)},
          {"first motions", firstMotions(trace)},
          {"the row", theRow(trace)}};
}

void judgeGuesses(std::vector<NaiveGuess>& guesses, const std::vector<Forecast>& winners, int toSelect,
                  bool countHidden) {
  for (NaiveGuess& g : guesses) {
    g.wins = false;
    const std::size_t last = countHidden ? g.men.size() : std::min<std::size_t>(g.men.size(), toSelect);
    for (std::size_t count = static_cast<std::size_t>(toSelect); count <= last && !g.wins; ++count) {
      const Forecast cut(g.men.begin(), g.men.begin() + static_cast<std::ptrdiff_t>(count));
      g.wins = std::find(winners.begin(), winners.end(), cut) != winners.end();
    }
  }
}

}  // namespace vimbrel::levels
