#include "top/forecast_judge.h"

#include <algorithm>

namespace vimbrel {

Verdict judgeForecast(const std::vector<Strike>& strikes, const Forecast& forecast, int toSelect) {
  int due = 1;  // the choice number whose strike comes next
  for (const Strike& strike : strikes) {
    const auto at = std::find(forecast.begin(), forecast.end(), strike.man);
    const int number = at == forecast.end() ? 0 : static_cast<int>(at - forecast.begin()) + 1;
    if (number == 0 || number != due) return {true, false, strike.ms};
    ++due;
    if (number == toSelect) return {true, true, strike.ms};
  }
  return {};
}

}  // namespace vimbrel
