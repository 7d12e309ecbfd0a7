// How many forecasts a second the level tool plays on a busy level (the
// level that holds every kind of piece), each to its shown outcome.
#include <benchmark/benchmark.h>

#include "play/forecast_runner.h"

namespace {

void ForecastsOnTheBusyLevel(benchmark::State& state) {
  std::string error;
  auto runner = vimbrel::ForecastRunner::open(VIMBREL_SOURCE_RESOURCES, std::nullopt, &error);
  if (!runner) {
    state.SkipWithError(error.c_str());
    return;
  }
  constexpr int kBusyLevel = 72;
  const auto forecasts = runner->forecastsOf(kBusyLevel);
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(runner->play(kBusyLevel, forecasts[next]));
    next = (next + 1) % forecasts.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ForecastsOnTheBusyLevel)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace
