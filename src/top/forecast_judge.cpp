#include "top/forecast_judge.h"

#include <algorithm>

#include "play/level_attempt.h"

namespace vimbrel {

Verdict judgeForecast(const std::vector<Strike>& strikes, const Forecast& forecast, int toSelect, bool countHidden) {
  const int deciding = countHidden ? static_cast<int>(forecast.size()) : toSelect;
  const bool enough = static_cast<int>(forecast.size()) >= toSelect;
  int due = 1;       // the choice number whose strike comes next
  double quiet = 0;  // the start, then the last strike
  for (const Strike& strike : strikes) {
    if (strike.ms - quiet >= kUndecidedAfterMs) break;
    const auto at = std::find(forecast.begin(), forecast.end(), strike.man);
    const int number = at == forecast.end() ? 0 : static_cast<int>(at - forecast.begin()) + 1;
    if (number == 0 || number != due) return {false, strike.ms};
    ++due;
    quiet = strike.ms;
    if (number == deciding) return {enough, strike.ms};
  }
  // Nothing more decides it: the end rule fails it (sooner, if everything rests).
  return {false, quiet + kUndecidedAfterMs};
}

}  // namespace vimbrel
