// How the game judges a forecast, from the record of a run's strikes: the
// level tool plays a level's physics once and judges every forecast of it.
#pragma once

#include <vector>

#include "top/forecast_runner.h"

namespace vimbrel {

struct Verdict {
  bool won = false;
  /// Game time of the strike that decided it, or of the moment the attempt
  /// could no longer be decided.
  double ms = 0;
};

/// The chosen men must be the first struck, in their order, and any other
/// man struck before the deciding one loses. Up to level 54 (`countHidden`
/// false) the man numbered `toSelect` decides; from level 55 the last chosen
/// decides and wins only when at least `toSelect` were chosen. A forecast
/// that no strike decides within the end rule's quiet time of the last strike
/// (or of the start) loses then, as the game's attempt does.
Verdict judgeForecast(const std::vector<Strike>& strikes, const Forecast& forecast, int toSelect, bool countHidden);

}  // namespace vimbrel
