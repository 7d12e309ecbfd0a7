// Plays a level with a given forecast, headless, through the game's own
// rules: the level tool, the level checks and the benchmarks use it.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vimbrel {

/// A forecast: the men's indices in their placement list, in choosing order.
using Forecast = std::vector<int>;

struct Attempt {
  /// "COMPLETE", "TRY AGAIN", or empty when no outcome came within the limit.
  std::string result;
  /// Game time from the start button to the outcome (or to the limit).
  double ms = 0;
  /// Men that could not be chosen (hidden under something, or past the limit).
  bool chosen = true;
};

class ForecastRunner final {
 public:
  /// A headless game in a data folder of its own, with the shipped resources
  /// and, when given, another design file in place of the shipped one.
  static std::unique_ptr<ForecastRunner> open(const std::filesystem::path& resources,
                                              const std::optional<std::filesystem::path>& design,
                                              std::string* error);
  ~ForecastRunner();
  ForecastRunner(const ForecastRunner&) = delete;
  ForecastRunner& operator=(const ForecastRunner&) = delete;

  /// The indices of the men of a level, in their placement order; empty
  /// when the level cannot be built.
  std::vector<int> menOf(int level);
  /// How many men the level asks for.
  int toSelectOf(int level) const;
  /// Every forecast the player can make: ordered choices of toSelect men,
  /// and from level 55 on of any count.
  std::vector<Forecast> forecastsOf(int level);
  /// Plays one attempt and waits for its outcome for at most `limitMs` after
  /// the start. With `untilDecided` it stops as soon as the outcome is
  /// certain (a failing strike, or the deciding one), before it is shown.
  Attempt play(int level, const Forecast& forecast, double limitMs = 20000, bool untilDecided = false);

 private:
  struct Impl;
  explicit ForecastRunner(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace vimbrel
