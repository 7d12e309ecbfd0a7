// How the game judges a forecast, from the record of a run's strikes: the
// level tool plays a level's physics once and judges every forecast of it.
#pragma once

#include <vector>

#include "top/forecast_runner.h"

namespace vimbrel {

struct Verdict {
  bool decided = false;
  bool won = false;
  /// Game time of the strike that decided it.
  double ms = 0;
};

/// The chosen men must be the first struck, in their order, until the one
/// numbered `toSelect`; any other man struck before that loses.
Verdict judgeForecast(const std::vector<Strike>& strikes, const Forecast& forecast, int toSelect);

}  // namespace vimbrel
