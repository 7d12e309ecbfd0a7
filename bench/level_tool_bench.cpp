// What the level tool's two everyday verbs cost, on two workers as a
// designer's laptop would run them: `check` of every level (every level's
// judged run, the runs its plank-stopping men need, its winners and a sample
// of its losers played through the game) and `measure` of the busy level
// (the same, its answer nudged 72 ways, watched and played until it rests).
#include <benchmark/benchmark.h>

#include "designs.h"
#include "measure.h"
#include "pool.h"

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

}  // namespace
