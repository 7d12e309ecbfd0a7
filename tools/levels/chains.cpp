// The chains behind the strikes of a watched run, the order margin and its
// race, the blast's sweep, the near misses and the men's heights.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "play/level_design.h"
#include "play/piece_kinds.h"
#include "thinking.h"

namespace vimbrel::levels {
namespace {

// Chains longer than this are cut: a piece set moving in a loop of pushes.
constexpr std::size_t kLongestChain = 24;

// The latest episode of `piece` that began before `ms` (or at it, with
// `orAt`), or -1.
int episodeBefore(const Trace& trace, int piece, double ms, bool orAt) {
  int found = -1;
  for (std::size_t e = 0; e < trace.episodes.size(); ++e) {
    const Episode& ep = trace.episodes[e];
    if (ep.piece == piece && (ep.ms < ms || (orAt && ep.ms == ms))) found = static_cast<int>(e);
  }
  return found;
}

// The pieces (indices in the trace) behind a strike, the striking piece first.
// The striking piece's motion is the one it had when it struck; a cause's is
// the one it had before it set the next piece moving.
std::vector<int> chainOf(const Trace& trace, const TracedStrike& strike) {
  std::vector<int> out;
  int piece = strike.piece;
  double ms = strike.ms;
  bool orAt = true;
  while (piece >= 0 && out.size() < kLongestChain) {
    if (std::find(out.begin(), out.end(), piece) != out.end()) break;
    out.push_back(piece);
    const int e = episodeBefore(trace, piece, ms, orAt);
    if (e < 0) break;
    piece = trace.episodes[static_cast<std::size_t>(e)].cause;
    ms = trace.episodes[static_cast<std::size_t>(e)].ms;
    orAt = false;
  }
  return out;
}

bool touchedBefore(const Trace& trace, const std::vector<int>& a, const std::vector<int>& b, double ms) {
  for (const Touch& t : trace.touches) {
    if (t.ms > ms) continue;
    const bool aHasA = std::count(a.begin(), a.end(), t.a) > 0, aHasB = std::count(a.begin(), a.end(), t.b) > 0;
    const bool bHasA = std::count(b.begin(), b.end(), t.a) > 0, bHasB = std::count(b.begin(), b.end(), t.b) > 0;
    if ((aHasA && bHasB) || (aHasB && bHasA)) return true;
  }
  return false;
}

std::string pieceName(const Trace& trace, int piece) {
  if (piece < 0 || static_cast<std::size_t>(piece) >= trace.pieces.size()) return "?";
  return trace.pieces[static_cast<std::size_t>(piece)].name();
}

}  // namespace

Thinking thinkingOf(const Trace& trace, const Forecast& answer, int count) {
  Thinking t;
  t.fromAnswer = !answer.empty();
  if (!trace.problem.empty()) {
    t.problem = trace.problem;
    return t;
  }
  t.measured = true;
  // The strikes the answer is judged by: its men, in the order struck; with
  // nobody chosen, the first strikes.
  std::vector<TracedStrike> strikes;
  for (const TracedStrike& s : trace.strikes) {
    const bool counts = answer.empty() ? strikes.size() < static_cast<std::size_t>(count)
                                       : std::count(answer.begin(), answer.end(), s.man) > 0;
    if (counts) strikes.push_back(s);
  }
  std::vector<std::vector<int>> chains;
  for (const TracedStrike& s : strikes) {
    chains.push_back(chainOf(trace, s));
    StrikeChain chain{s.man, s.ms, {}, s.blast};
    for (int p : chains.back()) chain.pieces.push_back(pieceName(trace, p));
    t.longestChain = std::max(t.longestChain, static_cast<int>(chain.pieces.size()));
    t.chains.push_back(std::move(chain));
  }
  for (std::size_t i = 1; i < strikes.size(); ++i) {
    const double gap = strikes[i].ms - strikes[i - 1].ms;
    if (t.marginMs && gap >= *t.marginMs) continue;
    t.marginMs = gap;
    t.marginFrom = strikes[i - 1].man, t.marginTo = strikes[i].man;
    const auto& a = chains[i - 1];
    const auto& b = chains[i];
    const bool shared = std::any_of(a.begin(), a.end(), [&b](int p) { return std::count(b.begin(), b.end(), p) > 0; });
    t.race = !a.empty() && !b.empty() && !shared && !touchedBefore(trace, a, b, strikes[i].ms);
  }
  for (std::size_t i = 0; i < strikes.size(); ++i) {
    for (std::size_t j = i + 1; j < strikes.size(); ++j) {
      if (strikes[i].blast && strikes[j].blast && strikes[i].piece == strikes[j].piece) t.sweepDecided = true;
    }
  }
  for (const Pass& pass : trace.closest) {
    const bool inAnswer = std::any_of(strikes.begin(), strikes.end(), [&](const TracedStrike& s) { return s.man == pass.man; }) ||
                          std::count(answer.begin(), answer.end(), pass.man) > 0;
    if (inAnswer || pass.gap > kNearMissGap) continue;
    t.nearMisses.push_back({pass.man, pieceName(trace, pass.piece), std::max(0.0, pass.gap)});
  }
  std::sort(t.nearMisses.begin(), t.nearMisses.end(), [](const NearMiss& a, const NearMiss& b) { return a.man < b.man; });
  return t;
}

int menHeights(const nlohmann::json& record) {
  std::vector<double> feet;
  for (const PiecePlace& p : piecesOf(record)) {
    if (!isKind(p.kind, Kind::Man)) continue;
    const nlohmann::json* place = placementRecord(record, p.kind, p.index);
    if (!place) continue;
    // A small man is drawn half size about the same centre.
    const bool small = place->contains("scale") && (*place)["scale"].is_number() && (*place)["scale"].get<double>() == 0.5;
    feet.push_back(placementNumber(*place, "yposition") + (small ? 15 : 30));
  }
  std::sort(feet.begin(), feet.end());
  int heights = 0;
  double first = 0;
  for (std::size_t i = 0; i < feet.size(); ++i) {
    // A height begins where the man's feet are more than the span from the
    // height's first man (so a slow slope of men is not one height).
    if (i == 0 || feet[i] - first > kSameHeight) ++heights, first = feet[i];
  }
  return heights;
}

std::string describe(const StrikeChain& chain) {
  char head[64];
  std::snprintf(head, sizeof head, "man %d at %.1f s", chain.man, chain.ms / 1000);
  std::string out = head;
  for (std::size_t i = 0; i < chain.pieces.size(); ++i) {
    out += " <- " + chain.pieces[i];
    if (i == 0 && chain.blast) out += "'s blast";
  }
  if (chain.pieces.empty()) out += " <- ?";
  return out;
}

nlohmann::json toJson(const Thinking& t) {
  nlohmann::json j = {{"measured", t.measured}};
  if (!t.measured) {
    j["problem"] = t.problem;
    return j;
  }
  j["fromAnswer"] = t.fromAnswer;
  j["chains"] = nlohmann::json::array();
  for (const StrikeChain& c : t.chains) {
    j["chains"].push_back({{"man", c.man}, {"ms", c.ms}, {"pieces", c.pieces}, {"blast", c.blast}});
  }
  j["longestChain"] = t.longestChain;
  j["marginMs"] = t.marginMs ? nlohmann::json(*t.marginMs) : nlohmann::json();
  if (t.marginMs) j["marginMen"] = {t.marginFrom, t.marginTo};
  j["race"] = t.race;
  j["sweepDecided"] = t.sweepDecided;
  j["nearMisses"] = nlohmann::json::array();
  for (const NearMiss& n : t.nearMisses) j["nearMisses"].push_back({{"man", n.man}, {"piece", n.piece}, {"gap", n.gap}});
  j["heights"] = t.heights;
  j["naive"] = nlohmann::json::array();
  for (const NaiveGuess& g : t.guesses) j["naive"].push_back({{"forecaster", g.name}, {"men", g.men}, {"wins", g.wins}});
  j["guessedBy"] = t.guessedBy;
  return j;
}

}  // namespace vimbrel::levels
