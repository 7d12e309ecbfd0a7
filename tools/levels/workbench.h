// The level tool's verbs, over one set of designs and one pool of workers.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "designs.h"
#include "measure.h"
#include "pool.h"

namespace vimbrel::levels {

struct Settings {
  std::filesystem::path resources;
  std::filesystem::path designSource;  // the design file or folder given, or the shipped file
  int workers = 0;                     // 0: one a core
  bool json = false;
  bool noFairness = false;
  bool exact = false;
};

class Workbench final {
 public:
  Workbench(Designs& designs, Settings settings);

  /// Every forecast of the level played through the game, winners first.
  int solve(int level);
  /// Whether each level can be won; 1 if one cannot.
  int check(const std::vector<int>& levels);
  /// A row a level and a summary a stage (or JSON lines).
  int measure(const std::vector<int>& levels);
  /// Writes each level's answer (forecast, strikes, deciding time) into its design file.
  int record(const std::vector<int>& levels);
  /// Plays each recorded answer through the game; 1 if one changed.
  int replay(const std::vector<int>& levels);
  /// The measures of every level as a Markdown table, with stage medians.
  int table();
  /// The contact sheet: every level as built, in stage rows, as one PNG.
  int sheet(const std::vector<int>& levels, const std::filesystem::path& file);
  /// Random variations of a level that keep one winner and stay fair.
  int suggest(int level, int tries);

 private:
  /// `everyFigure`: with the figures only `measure` and `table` show (rest, thinking).
  std::vector<LevelMeasure> measured(const std::vector<int>& levels, bool fairness, bool everyFigure = false);
  Designs& designs_;
  Settings settings_;
  Pool pool_;
};

/// The median of a stage's win rates (the mean of the middle two for an even count).
double median(std::vector<double> values);

}  // namespace vimbrel::levels
