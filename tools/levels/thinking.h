// Measures of what a thinking player meets on a level, from one watched run
// of its answer (or, with no answer, of the run with nobody chosen): the
// chain of pieces behind each strike, how close in time two strikes come
// and whether they race, whether a blast's sweep orders them, the decoys a
// striking piece passes close by, how many heights the men stand at, and
// whether a player who forecasts without the physics guesses the answer.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "top/forecast_runner.h"
#include "trace_run.h"

namespace vimbrel::levels {

/// A strike of the answer and the pieces behind it: the striking piece
/// first, then what set it moving, back to a piece that moved by itself.
struct StrikeChain {
  int man = 0;
  double ms = 0;
  std::vector<std::string> pieces;
  bool blast = false;  // struck by the striking barrel's blast
};

struct NearMiss {
  int man = 0;
  std::string piece;
  double gap = 0;
};

/// What one naive forecaster forecasts, and whether it wins.
struct NaiveGuess {
  std::string name;
  Forecast men;  // its whole list, before it is cut to a count
  bool wins = false;
};

struct Thinking {
  bool measured = false;
  std::string problem;       // why it could not be measured
  bool fromAnswer = false;   // the answer's run; else the run with nobody chosen
  std::vector<StrikeChain> chains;
  int longestChain = 0;
  std::optional<double> marginMs;  // the smallest time between two strikes in a row
  int marginFrom = 0, marginTo = 0;
  bool race = false;               // those two strikes come from chains that never touched
  bool sweepDecided = false;       // two men of the answer struck by one blast
  std::vector<NearMiss> nearMisses;
  int heights = 0;
  std::vector<NaiveGuess> guesses;
  std::vector<std::string> guessedBy;  // the forecasters that win
};

/// Passes closer than this from a striking piece's edge to a man's body
/// make him a decoy: one man's width.
inline constexpr double kNearMissGap = 29;
/// Men whose feet are within this many units stand at one height.
inline constexpr double kSameHeight = 10;

/// The chains, order margin, race, sweep and near misses of a watched run.
/// `answer` is the forecast the run chose (empty: nobody chosen), `count`
/// how many strikes the answer decides by.
Thinking thinkingOf(const Trace& trace, const Forecast& answer, int count);
/// The distinct heights the men of a design record stand at.
int menHeights(const nlohmann::json& record);

/// The naive forecasters' lists, from where the pieces stand and how the
/// first ones start to move, without the physics.
std::vector<NaiveGuess> naiveForecasts(const Trace& trace);
/// Marks which guesses win: cut to `toSelect` men (with the count hidden,
/// to every count from `toSelect` up) and found among `winners`.
void judgeGuesses(std::vector<NaiveGuess>& guesses, const std::vector<Forecast>& winners, int toSelect,
                  bool countHidden);

/// A chain as the tool prints it: "man 2 at 1.4 s <- circle 1 <- seesaw 1".
std::string describe(const StrikeChain& chain);
nlohmann::json toJson(const Thinking& thinking);

}  // namespace vimbrel::levels
