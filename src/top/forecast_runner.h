// Plays a level with a given forecast, headless, through the game's own
// rules, as a player would: enter the level, touch the men, press start,
// watch. The level tool, the level checks and the benchmarks use it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vimbrel {

/// A forecast: the men's indices in their placement list, in choosing order.
using Forecast = std::vector<int>;

/// A man's first strike in a run.
struct Strike {
  int man = 0;
  /// Game time from the start button.
  double ms = 0;
  bool operator==(const Strike&) const = default;
};

struct Attempt {
  /// "COMPLETE", "TRY AGAIN", or empty when no outcome came within the limit.
  std::string result;
  /// Game time from the start button to the outcome (or to the limit); with
  /// `untilDecided`, to the strike that decided it.
  double ms = 0;
  /// False when a man of the forecast could not be chosen.
  bool chosen = true;
  /// Every man struck, in the order of the strikes, until the run stopped.
  std::vector<Strike> strikes;
  /// Men not chosen that a moving piece touched which a chosen man would
  /// have stopped (a see-saw plank), with the time of the first touch.
  std::vector<Strike> blocked;
  /// When every moving piece came to rest, if it did before the run stopped
  /// (seen only in runs that judge nothing: an outcome pauses the world).
  std::optional<double> restMs;
  /// Where everything stood when the run stopped, as one number: two runs
  /// with the same digest moved every piece alike, to the last bit.
  std::uint64_t digest = 0;
};

struct PlayOptions {
  /// Game time after the start to wait at most.
  double limitMs = 20000;
  /// Stop as soon as the outcome is certain (a failing strike, or the
  /// deciding one), before it is shown.
  bool untilDecided = false;
  /// Judge nothing: only record when every man is struck, until every man
  /// is struck, everything rests or the limit comes. The forecast's men are
  /// still chosen, so their markers stop what they would stop.
  bool recordOnly = false;
  /// With `recordOnly`: go on until everything rests, struck or not.
  bool untilRest = false;
  /// With `recordOnly` and not `untilRest`: stop once this many men are
  /// struck (0: every man). Forecasts of at most this many men judged from
  /// the record are all decided by then.
  std::size_t untilStrikes = 0;
  /// With `recordOnly`: stop too once the end rule's quiet time has passed
  /// since the last strike (or the start). No later strike can decide a
  /// forecast judged from the record (an attempt fails by then), so a record
  /// kept only for judging needs nothing after it.
  bool untilQuiet = false;
  /// Called after every frame from the start on, with the game time since
  /// the start, and once more, `outcome` true, when the outcome shows (a
  /// play-test's frames).
  std::function<void(double ms, bool outcome)> onFrame;
};

/// The headless screen of a runner, in pixels; 0 by 0 is the engine's default.
struct ScreenPixels {
  int width = 0, height = 0;
};

class ForecastRunner final {
 public:
  /// A headless game with the shipped resources, in a throwaway data folder
  /// in memory where the system has one (nothing is flushed to disk).
  static std::unique_ptr<ForecastRunner> open(const std::filesystem::path& resources, std::string* error,
                                               ScreenPixels screen = {});
  ~ForecastRunner();
  ForecastRunner(const ForecastRunner&) = delete;
  ForecastRunner& operator=(const ForecastRunner&) = delete;

  /// Plays level scene `level` built from `record`, its design record (the
  /// record the scene shows: scenes 24 and 25 show each other's). The game
  /// is handed a design table holding just that record, in memory.
  Attempt play(const nlohmann::json& record, int level, const Forecast& forecast, const PlayOptions& options = {});
  /// Level scene `level` built from `record`, as the player first sees it, saved as a PNG.
  bool picture(const nlohmann::json& record, int level, const std::filesystem::path& file, std::string* error);
  /// From now on every level entered shows a small tag over each man's head
  /// with his number in reading order (`menInReadingOrder`), so a play-tester
  /// can name him without learning the order the designer placed the men in.
  void tagMen(bool on);
  /// The placement indices of the men of level scene `level` built from
  /// `record`, as a reader meets them: left to right, and top to bottom where
  /// two stand one above the other. Tag n names the man at n - 1. Empty when
  /// the level cannot be built.
  std::vector<int> menInReadingOrder(const nlohmann::json& record, int level);
  /// The screen as it is now, saved as a PNG.
  bool screenshot(const std::filesystem::path& file, std::string* error);

 private:
  struct Impl;
  explicit ForecastRunner(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

/// The men a player can choose in a design record: the indices of the man
/// records the level builds, in placement order.
std::vector<int> menOf(const nlohmann::json& record);
/// Every forecast the player can make: ordered choices of `count` men.
std::vector<Forecast> forecastsOf(const std::vector<int>& men, std::size_t count);

}  // namespace vimbrel
