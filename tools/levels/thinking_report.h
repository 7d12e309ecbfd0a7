// How the level tool shows the measures of thinking: the lines of a level in
// `measure`, a stage's summary, and the columns of `table`.
#pragma once

#include <string>
#include <vector>

#include "measure.h"
#include "sameness.h"

namespace vimbrel::levels {

/// The lines `measure` prints under a level's row.
std::vector<std::string> thinkingLines(const LevelMeasure& m);
/// A stage's summary line: median longest chain, guessable levels, close
/// pairs (listed under the later level's stage), races, sweep-decided levels.
std::string stageThinking(const std::vector<LevelMeasure>& results, int stage, const std::vector<ClosePair>& pairs);
/// The close pairs among the levels measured.
std::vector<ClosePair> closePairsAmong(const Designs& designs, const std::vector<LevelMeasure>& results);
/// The summary as JSON, for `measure --json`.
nlohmann::json stageThinkingJson(const std::vector<LevelMeasure>& results, int stage, const std::vector<ClosePair>& pairs);

/// The table's extra headings and cells (each starts with " | ").
std::string thinkingHeadings();
std::string thinkingAlignments();
std::string thinkingCells(const LevelMeasure& m);
/// What each measure means, for docs/levels.md, and the stage table.
std::string thinkingLegend();
std::string thinkingStageTable(const std::vector<LevelMeasure>& results, const std::vector<ClosePair>& pairs);

}  // namespace vimbrel::levels

namespace vimbrel::levels {

/// The `same` verb: the pairs of levels closer than `below`, the closest
/// first, and the distance of each pair in `asked` whatever it is.
int printSameness(const Designs& designs, double below, const std::vector<std::pair<int, int>>& asked, bool json);

}  // namespace vimbrel::levels
