// What makes a level good, measured by playing it: how many forecasts win,
// whether the recorded answer survives a nudge of any piece, how soon it is
// decided. Every level's physics is played once with nobody chosen and the
// forecasts are judged from its strikes (a forecast whose chosen man would
// stop a moving piece gets a run of its own); every predicted winner and a
// sample of the losers are then played again through the game as a player
// would, and where the two disagree the game's answer counts and is reported.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "designs.h"
#include "pool.h"
#include "thinking.h"
#include "top/forecast_runner.h"

namespace vimbrel::levels {

struct MeasureOptions {
  bool fairness = true;
  /// Losers played again through the game, per level.
  std::size_t loserSample = 12;
  /// Play every forecast through the game instead of judging them from one run.
  bool exact = false;
  /// Watch the answer's run for the measures of thinking (chains, races, decoys, naive guesses).
  bool thinking = false;
  /// Play the answer once more until everything rests, for `restMs`.
  bool rest = false;
};

struct LevelMeasure {
  int level = 0;
  std::string problem;  // why the level could not be measured
  int toSelect = 0;
  bool countHidden = false;  // from level 55 more men may be chosen
  int men = 0;
  std::size_t forecasts = 0, wins = 0;            // every forecast a player can make
  // Those a player can make of the asked number of men, or with the count
  // hidden of any number from it up to every man shown.
  std::size_t askedForecasts = 0, askedWins = 0;
  double winRate = 0;             // askedWins / askedForecasts
  std::vector<Forecast> winners;  // of those, the shortest first, the quickest of a length first
  std::optional<Forecast> answer;  // the recorded answer, or the quickest winner standing in
  bool answerRecorded = false;
  std::optional<Forecast> staleAnswer;  // the recorded answer when it no longer wins
  std::optional<double> decideMs;  // the answer's deciding strike, from the start
  std::optional<double> restMs;    // when everything rests after the answer's start
  std::size_t nudges = 0, nudgesWon = 0;
  double fairness = 0;
  std::vector<std::string> unfair;  // the nudges the answer does not survive
  std::vector<std::string> kinds;   // the piece kinds the level builds
  std::size_t verified = 0;         // forecasts played again through the game
  std::vector<std::string> disagreements;
  std::vector<Forecast> everyWinner;  // of every count a player may choose
  Thinking thinking;                  // from the answer's watched run
};

/// A design record to measure as the level scene `level` would show it.
struct Subject {
  int level = 1;
  const nlohmann::json* record = nullptr;  // none: the level has no design
};

/// Measures the levels (scene numbers) of `designs` on the pool's workers.
std::vector<LevelMeasure> measureLevels(const Designs& designs, const std::vector<int>& levels, Pool& pool,
                                        const MeasureOptions& options, std::string* error);
/// Measures any records, each as its level would show it, all at once.
std::vector<LevelMeasure> measureSubjects(const std::vector<Subject>& subjects, Pool& pool,
                                          const MeasureOptions& options, std::string* error);

/// Every forecast a player can make on a level, the asked count first; with
/// the count hidden, of every larger count too (up to nine men: beyond, they
/// are too many).
std::vector<Forecast> everyForecast(const std::vector<int>& men, int toSelect, bool countHidden);
/// The recorded answer of a design record, if it holds a usable one.
std::optional<Forecast> recordedAnswer(const nlohmann::json& record);
/// What every verb says of a level whose recorded answer no longer wins: that
/// it does not, the forecasts that win now, and to record again. Empty when
/// the recorded answer still wins (or none is recorded).
std::string staleAnswerWords(const LevelMeasure& measure);
/// A forecast as the tool prints it: "man 2, man 4".
std::string describe(const Forecast& forecast);
nlohmann::json toJson(const LevelMeasure& measure);

}  // namespace vimbrel::levels
