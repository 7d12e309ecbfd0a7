// What the measures of thinking cost the level tool: watching every shipped
// level's answer run piece by piece (one more run a level, on one worker a
// core), and the sameness of every pair of levels.
#include <benchmark/benchmark.h>

#include "designs.h"
#include "measure.h"
#include "sameness.h"
#include "trace_run.h"

namespace {

std::optional<vimbrel::levels::Designs> shipped(benchmark::State& state) {
  std::string error;
  auto designs = vimbrel::levels::Designs::load(VIMBREL_SOURCE_RESOURCES "/levelDesignFile.json", &error);
  if (!designs) state.SkipWithError(error.c_str());
  return designs;
}

void WatchedAnswerRunsOfEveryLevel(benchmark::State& state) {
  auto designs = shipped(state);
  if (!designs) return;
  std::vector<vimbrel::levels::TraceJob> jobs;
  for (int level = 1; level <= 72; ++level) {
    const nlohmann::json* record = designs->recordOf(level);
    if (!record) continue;
    jobs.push_back({record, level, vimbrel::levels::recordedAnswer(*record).value_or(vimbrel::Forecast{})});
  }
  const int workers = static_cast<int>(state.range(0));
  std::string error;
  for (auto _ : state) {
    auto traces = vimbrel::levels::traceRuns(jobs, VIMBREL_SOURCE_RESOURCES, workers, &error);
    if (traces.empty()) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(traces.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * jobs.size()));
}
BENCHMARK(WatchedAnswerRunsOfEveryLevel)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void SamenessOfEveryPairOfLevels(benchmark::State& state) {
  auto designs = shipped(state);
  if (!designs) return;
  for (auto _ : state) {
    auto pairs = vimbrel::levels::closePairs(*designs, vimbrel::levels::kSameLayout);
    benchmark::DoNotOptimize(pairs.data());
  }
}
BENCHMARK(SamenessOfEveryPairOfLevels)->Unit(benchmark::kMillisecond);

}  // namespace
