// What the level tool's two everyday verbs cost, on two workers as a
// designer's laptop would run them: `check` of every level (every level's
// judged run, the runs its plank-stopping men need, its winners and a sample
// of its losers played through the game) and `measure` of the busy level
// (the same, its answer nudged 72 ways, watched and played until it rests),
// and what one of those nudged runs costs besides its physics.
#include <benchmark/benchmark.h>

#include "designs.h"
#include "measure.h"
#include "pool.h"
#include "top/forecast_runner.h"

namespace {

constexpr int kBusyLevel = 72;
constexpr int kWorkers = 2;

void measureEach(benchmark::State& state, const std::vector<int>& levels, const vimbrel::levels::MeasureOptions& options) {
  std::string error;
  auto designs = vimbrel::levels::Designs::load(VIMBREL_SOURCE_RESOURCES "/levelDesignFile.json", &error);
  if (!designs) {
    state.SkipWithError(error.c_str());
    return;
  }
  vimbrel::levels::Pool pool(VIMBREL_SOURCE_RESOURCES, kWorkers);
  for (auto _ : state) {
    const auto measures = vimbrel::levels::measureLevels(*designs, levels, pool, options, &error);
    if (measures.size() != levels.size()) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(measures.data());
  }
  state.counters["levels"] = static_cast<double>(levels.size());
}

void CheckEveryLevel(benchmark::State& state) {
  std::vector<int> all;
  for (int level = 1; level <= 72; ++level) all.push_back(level);
  measureEach(state, all, {.fairness = false});
}
BENCHMARK(CheckEveryLevel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void MeasureTheBusyLevel(benchmark::State& state) {
  measureEach(state, {kBusyLevel}, {.fairness = true, .thinking = true, .rest = true});
}
BENCHMARK(MeasureTheBusyLevel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Everything a nudged run of the busy level costs but its physics: entering
// the level built from a record of its own (each run's layout differs from
// the last), touching the answer's men and the start button, and no game
// time after the start.
void EnterTheBusyLevel(benchmark::State& state) {
  std::string error;
  auto designs = vimbrel::levels::Designs::load(VIMBREL_SOURCE_RESOURCES "/levelDesignFile.json", &error);
  auto runner = designs ? vimbrel::ForecastRunner::open(VIMBREL_SOURCE_RESOURCES, &error) : nullptr;
  if (!runner) {
    state.SkipWithError(error.c_str());
    return;
  }
  const nlohmann::json& record = *designs->recordOf(kBusyLevel);
  const auto answer = vimbrel::levels::recordedAnswer(record);
  if (!answer) {
    state.SkipWithError("the busy level has no recorded answer");
    return;
  }
  // Two layouts taken in turn, told apart by a key the build passes over.
  std::vector<nlohmann::json> layouts(2, record);
  for (std::size_t k = 0; k < layouts.size(); ++k) layouts[k]["benchLayout"] = k;
  std::size_t run = 0;
  for (auto _ : state) {
    const vimbrel::Attempt a = runner->play(layouts[run++ % layouts.size()], kBusyLevel, *answer, {.limitMs = 0});
    if (!a.chosen) state.SkipWithError("the answer's men could not be touched");
    benchmark::DoNotOptimize(a.digest);
  }
}
BENCHMARK(EnterTheBusyLevel)->Unit(benchmark::kMicrosecond);

}  // namespace
