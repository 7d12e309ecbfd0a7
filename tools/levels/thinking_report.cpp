/*
 * Turns measures already taken into what the level tool shows: lines for one level, a summary,
 * JSON or table row for a stage, and a listing of levels with like layouts. The three stage forms
 * draw on one gathering of figures, so they agree on what counts as guessable, a race or
 * sweep-decided. Close pairs are found beforehand and passed in, to be shared out among the
 * stages. Levels whose thinking could not be measured stay out of the stage figures and show
 * dashes in the table. The listing of like layouts stands apart: it works from the designs, not
 * from measures.
 */
#include "thinking_report.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "play/level_catalogue.h"
#include "workbench.h"

namespace vimbrel::levels {
namespace {

// An order margin under this between chains that never touched is a race.
constexpr double kRaceMs = 500;

// The pattern must hold exactly one floating-point conversion; text beyond 63 characters is cut
// off.
std::string format(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

std::string joined(const std::vector<std::string>& words, const char* between) {
  std::string out;
  for (const auto& w : words) out += (out.empty() ? "" : between) + w;
  return out;
}

std::string men(const Forecast& list) {
  std::vector<std::string> words;
  for (int m : list) words.push_back(std::to_string(m));
  return list.empty() ? "nobody" : joined(words, ", ");
}

// A level's own line and cells say "race" from the flag alone, while the stage also asks for a
// margin under the limit. A flagged level with 700 ms between strikes shows "race" but is not
// among its stage's races; 499 ms counts, 500 does not. The limit is also spelled out as 0.5 s in
// the summary, the table heading and the JSON key, which must change with it.
bool tightRace(const Thinking& t) { return t.race && t.marginMs && *t.marginMs < kRaceMs; }

// The figures of one stage; `measured` is what the guessable levels are counted out of. `pairs`
// points into the vector given to figures(), which must outlive this and stay unchanged meanwhile.
struct StageFigures {
  double medianChain = 0;
  std::vector<int> guessable, races, sweeps;
  std::size_t measured = 0;
  std::vector<const ClosePair*> pairs;
};

StageFigures figures(const std::vector<LevelMeasure>& results, int stage, const std::vector<ClosePair>& pairs) {
  StageFigures f;
  std::vector<double> chains;
  std::set<int> levels;
  for (const LevelMeasure& m : results) {
    // Noted before the stage is checked, because a pair may join levels of two stages: its first
    // level has to be known here even when it belongs to another stage or its thinking was not
    // measured.
    levels.insert(m.level);
    if (levelInfo(m.level).stage != stage || !m.thinking.measured) continue;
    ++f.measured;
    chains.push_back(m.thinking.longestChain);
    if (!m.thinking.guessedBy.empty()) f.guessable.push_back(m.level);
    if (tightRace(m.thinking)) f.races.push_back(m.level);
    if (m.thinking.sweepDecided) f.sweeps.push_back(m.level);
  }
  f.medianChain = median(chains);
  for (const ClosePair& p : pairs) {
    // The second level's stage decides where a pair goes, so a pair across two stages is listed
    // once, not under both.
    if (levelInfo(p.b).stage == stage && levels.count(p.a) && levels.count(p.b)) f.pairs.push_back(&p);
  }
  return f;
}

std::string numbers(const std::vector<int>& list) {
  std::vector<std::string> words;
  for (int n : list) words.push_back(std::to_string(n));
  return list.empty() ? "none" : joined(words, ", ");
}

// Levels 12 and 31 at distance 0.07, matched through a mirror, read "12/31 0.07 mirrored".
std::string pairText(const ClosePair& p) {
  return std::to_string(p.a) + "/" + std::to_string(p.b) + " " + format("%.2f", p.same.distance) +
         (p.same.mirrored ? " mirrored" : "");
}

}  // namespace

std::vector<std::string> thinkingLines(const LevelMeasure& m) {
  const Thinking& t = m.thinking;
  if (!t.measured) return {"thinking: not measured: " + t.problem};
  std::vector<std::string> out;
  // Added to the chain lines, so that strikes of a run with nobody chosen are not taken for those
  // of an answer.
  const std::string run = t.fromAnswer ? "" : " (with nobody chosen: the level has no recorded answer)";
  if (t.chains.empty()) out.push_back("chains: no strike" + run);
  for (const StrikeChain& c : t.chains) out.push_back("chain " + describe(c) + run);
  std::string line = "longest chain " + std::to_string(t.longestChain);
  if (t.marginMs) {
    // Margins are kept in milliseconds and shown in seconds: 1450 prints as "1.45 s".
    line += ", order margin " + format("%.2f s", *t.marginMs / 1000) + " (man " + std::to_string(t.marginFrom) +
            " then man " + std::to_string(t.marginTo) + (t.race ? ", race" : "") + ")";
  } else {
    line += ", order margin - (one strike)";
  }
  if (t.sweepDecided) line += ", sweep-decided";
  line += ", men at " + std::to_string(t.heights) + (t.heights == 1 ? " height" : " heights");
  out.push_back(line);
  std::vector<std::string> misses;
  for (const NearMiss& n : t.nearMisses) {
    misses.push_back("man " + std::to_string(n.man) + " (" + n.piece + ", " + format("%.0f units", n.gap) + ")");
  }
  out.push_back("near misses: " + (misses.empty() ? std::string("none") : joined(misses, "; ")));
  std::vector<std::string> guesses;
  // The list is printed whole, though a win is judged on the list cut to the men asked for: "3, 1,
  // 2 WINS" with two asked does not mean that all three were chosen.
  for (const NaiveGuess& g : t.guesses) guesses.push_back(g.name + ": " + men(g.men) + (g.wins ? " WINS" : ""));
  out.push_back("naive: " + joined(guesses, "; "));
  out.push_back("guessable: " + (t.guessedBy.empty() ? std::string("no") : "yes, by " + joined(t.guessedBy, ", ")));
  return out;
}

// The designs may hold levels that were not measured, so pairs are sought among the designs first
// and kept when both levels are in the results; their order stays as found.
std::vector<ClosePair> closePairsAmong(const Designs& designs, const std::vector<LevelMeasure>& results) {
  std::set<int> levels;
  for (const LevelMeasure& m : results) levels.insert(m.level);
  std::vector<ClosePair> out;
  for (const ClosePair& p : closePairs(designs, kSameLayout)) {
    if (levels.count(p.a) && levels.count(p.b)) out.push_back(p);
  }
  return out;
}

std::string stageThinking(const std::vector<LevelMeasure>& results, int stage, const std::vector<ClosePair>& pairs) {
  const StageFigures f = figures(results, stage, pairs);
  std::vector<std::string> close;
  for (const ClosePair* p : f.pairs) close.push_back(pairText(*p));
  // Two guessable levels of nine measured read "2/9 (4, 7)"; a stage with none measured reads "0/0
  // (none)".
  return "stage " + std::to_string(stage) + " thinking: median longest chain " + format("%.1f", f.medianChain) +
         ", guessable " + std::to_string(f.guessable.size()) + "/" + std::to_string(f.measured) + " (" +
         numbers(f.guessable) + "), close pairs: " + (close.empty() ? "none" : joined(close, ", ")) +
         ", races under 0.5 s: " + numbers(f.races) + ", sweep-decided: " + numbers(f.sweeps);
}

nlohmann::json stageThinkingJson(const std::vector<LevelMeasure>& results, int stage,
                                 const std::vector<ClosePair>& pairs) {
  const StageFigures f = figures(results, stage, pairs);
  // Made an array from the start: a default JSON value is null, and a stage without close pairs
  // should give [].
  nlohmann::json close = nlohmann::json::array();
  for (const ClosePair* p : f.pairs) {
    close.push_back({{"levels", {p->a, p->b}}, {"distance", p->same.distance}, {"mirrored", p->same.mirrored}});
  }
  return {{"stage", stage},          {"medianLongestChain", f.medianChain}, {"guessable", f.guessable},
          {"measured", f.measured},  {"closePairs", close},                 {"racesUnderHalfSecond", f.races},
          {"sweepDecided", f.sweeps}};
}

// Headings, alignments and cells must keep the same five columns in the same order, the dashes for
// an unmeasured level included. None of them closes the row: the last bar is left to the caller.
std::string thinkingHeadings() { return " | chain | margin | guessable by | near misses | heights"; }
std::string thinkingAlignments() { return "|---:|---:|---|---:|---:"; }

std::string thinkingCells(const LevelMeasure& m) {
  const Thinking& t = m.thinking;
  if (!t.measured) return " | - | - | - | - | -";
  // Margin and flags share one cell: 420 ms with both flags set reads "0.42 s race sweep".
  std::string margin = t.marginMs ? format("%.2f s", *t.marginMs / 1000) : "-";
  if (t.race) margin += " race";
  if (t.sweepDecided) margin += " sweep";
  return " | " + std::to_string(t.longestChain) + " | " + margin + " | " +
         (t.guessedBy.empty() ? std::string("-") : joined(t.guessedBy, ", ")) + " | " +
         std::to_string(t.nearMisses.size()) + " | " + std::to_string(t.heights);
}

// The 29 and 10 units are written out here, not taken from kNearMissGap and kSameHeight, so a
// change to either constant needs the same change in this text.
std::string thinkingLegend() {
  return "The measures of thinking come from one run of the recorded answer watched piece by piece (with no\n"
         "answer, the run with nobody chosen):\n"
         "- **chain**: the most pieces behind one strike of the answer, from a piece that moves by itself (or a\n"
         "  piston's stroke) through the pieces it set moving to the one that strikes (a blast's fragments count\n"
         "  as their barrel). `measure N` shows each chain.\n"
         "- **margin**: the least time between two strikes of the answer in a row; \"race\" when the two chains\n"
         "  never touched, \"sweep\" when two men of the answer fall to one blast's sweep.\n"
         "- **guessable by**: the naive forecasters, who forecast without the physics, whose forecast cut to the\n"
         "  men asked for wins (in stage 4, cut to any count from the hidden one up): *along the path* (the men\n"
         "  along the first mover's path, straight on and down along the surfaces it meets), *nearest man* (the\n"
         "  man nearest each striking piece), *first motions* (what moves at the start, on a plain fall or roll\n"
         "  over the one surface it rests on) and *the row* (the men as they stand, from the end nearer the mover).\n"
         "- **near misses**: men outside the answer that a moving striking piece passes within a man's width\n"
         "  (29 units) of without striking: the decoys.\n"
         "- **heights**: how many heights the men stand at (feet within 10 units are one height).\n"
         "- Close pairs (`vimbrel-levels same`): levels whose layouts match after a mirror and a shift, with their\n"
         "  distance (0 the same, 1 nothing alike).\n";
}

std::string thinkingStageTable(const std::vector<LevelMeasure>& results, const std::vector<ClosePair>& pairs) {
  std::string out = "| stage | median longest chain | guessable | close pairs | races under 0.5 s | sweep-decided |\n"
                    "|---:|---:|---|---|---|---|\n";
  // The stages are fixed at 1 to 4: a level of any other stage would appear in no row, and a stage
  // with nothing measured still gets one.
  for (int stage = 1; stage <= 4; ++stage) {
    const StageFigures f = figures(results, stage, pairs);
    std::vector<std::string> close;
    for (const ClosePair* p : f.pairs) close.push_back(pairText(*p));
    out += "| " + std::to_string(stage) + " | " + format("%.1f", f.medianChain) + " | " +
           std::to_string(f.guessable.size()) + "/" + std::to_string(f.measured) + " (" + numbers(f.guessable) +
           ") | " + (close.empty() ? "none" : joined(close, ", ")) + " | " + numbers(f.races) + " | " +
           numbers(f.sweeps) + " |\n";
  }
  return out;
}

}  // namespace vimbrel::levels

namespace vimbrel::levels {

// With `json`, stdout carries one object a line and nothing else, so the count and the "asked:"
// label are left out.
int printSameness(const Designs& designs, double below, const std::vector<std::pair<int, int>>& asked, bool json) {
  const std::vector<ClosePair> pairs = closePairs(designs, below);
  auto line = [json](int a, int b, const Sameness& s) {
    if (json) {
      std::printf("%s\n", nlohmann::json{{"levels", {a, b}}, {"distance", s.distance}, {"mirrored", s.mirrored},
                                         {"shift", {s.dx, s.dy}}}
                              .dump()
                              .c_str());
    } else {
      std::printf("levels %2d and %2d: distance %.3f%s, shifted by %.0f, %.0f\n", a, b, s.distance,
                  s.mirrored ? ", mirrored" : "", s.dx, s.dy);
    }
  };
  for (const ClosePair& p : pairs) line(p.a, p.b, p.same);
  if (!json) std::printf("%zu pairs closer than %.2f\n", pairs.size(), below);
  for (const auto& [a, b] : asked) {
    const nlohmann::json* ra = designs.recordOf(a);
    const nlohmann::json* rb = designs.recordOf(b);
    if (!ra || !rb) {
      // Names the first level of the pair when both lack a design. What was printed before this
      // pair stays printed.
      std::fprintf(stderr, "vimbrel-levels: there is no design for level %d\n", ra ? b : a);
      return 2;
    }
    if (!json) std::printf("asked: ");
    // Worked out afresh, without regard to `below`, so an asked pair that is also close is printed
    // twice.
    line(a, b, sameness(layoutOf(*ra), layoutOf(*rb)));
  }
  return 0;
}

}  // namespace vimbrel::levels
