// How many forecasts a second the level tool plays on a busy level (the
// level that holds the most kinds of piece), each through the game until its
// outcome is certain: on one worker, and on one worker a core. The second
// reports its speed-up over one worker as "ratio".
#include <benchmark/benchmark.h>

#include <chrono>

#include "designs.h"
#include "pool.h"

namespace {

constexpr int kBusyLevel = 72;
// Forecasts a second on one worker, for the ratio of the runs after it.
double oneWorkerRate = 0;

void ForecastsOnTheBusyLevel(benchmark::State& state) {
  std::string error;
  auto designs = vimbrel::levels::Designs::load(VIMBREL_SOURCE_RESOURCES "/levelDesignFile.json", &error);
  if (!designs) {
    state.SkipWithError(error.c_str());
    return;
  }
  const nlohmann::json* record = designs->recordOf(kBusyLevel);
  const auto men = vimbrel::menOf(*record);
  // Every forecast of the asked number, ten times over: as many attempts as
  // a measure of a level with its nudges, so each worker's start counts as it
  // does there.
  std::vector<vimbrel::levels::Job> jobs;
  for (int round = 0; round < 10; ++round) {
    for (const auto& f : vimbrel::forecastsOf(men, 3)) jobs.push_back({record, kBusyLevel, f, {.untilDecided = true}});
  }
  const int workers = static_cast<int>(state.range(0));
  vimbrel::levels::Pool pool(VIMBREL_SOURCE_RESOURCES, workers);
  std::vector<vimbrel::Attempt> results;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!pool.play(jobs, results, &error)) state.SkipWithError(error.c_str());
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(results.data());
  }
  const double played = static_cast<double>(state.iterations() * jobs.size());
  state.SetItemsProcessed(static_cast<int64_t>(played));
  state.counters["workers"] = pool.workers();
  const double rate = seconds > 0 ? played / seconds : 0;
  if (workers == 1) oneWorkerRate = rate;
  if (workers != 1 && oneWorkerRate > 0) state.counters["ratio"] = rate / oneWorkerRate;
}
BENCHMARK(ForecastsOnTheBusyLevel)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace
