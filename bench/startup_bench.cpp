// Start-up with and without a catalogue: from a fresh engine to the main
// menu's first frame (engine, game, program entry with its choice of
// language, the loading scene's 2 s), in English and in the two languages
// whose catalogues differ most; and reading one catalogue alone. (The
// memory is measured on the game binary: see docs/decisions.md.)
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#include "app/game.h"
#include "app/language.h"
#include "engine/runtime/engine.h"
#include "engine/storage/files.h"
#include "top/scenes.h"

namespace {

const char* const kLanguages[] = {"en", "de", "ru"};

void StartUpToMainMenu(benchmark::State& state) {
  const std::string code = kLanguages[state.range(0)];
  state.SetLabel(code);
  for (auto _ : state) {
    const auto dir = std::filesystem::temp_directory_path() / ("vimbrel-bench-start-" + std::to_string(std::random_device{}()));
    {
      engine::Options o;
      o.headless = true;
      o.dataDir = dir;
      o.resources = VIMBREL_SOURCE_RESOURCES;
      o.language = code;
      engine::Engine engine(o);
      std::string error;
      if (!engine.start(&error)) throw std::runtime_error(error);
      auto game = std::make_unique<vimbrel::Game>(engine);
      vimbrel::registerScenes(*game);
      game->programEntry();
      engine.scenes().carryOut();
      while (engine.scenes().currentName() != "mainMenu") engine.runFrame();
      engine.runFrame();
      game.reset();
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  vimbrel::useCatalogue("en", std::nullopt);
}
BENCHMARK(StartUpToMainMenu)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void ReadCatalogue(benchmark::State& state) {
  const std::string code = kLanguages[state.range(0) + 1];
  state.SetLabel(code);
  std::string error;
  const auto text =
      engine::files::readAll(std::filesystem::path(VIMBREL_SOURCE_RESOURCES) / "languages" / (code + ".po"), &error);
  if (!text) throw std::runtime_error(error);
  for (auto _ : state) {
    auto catalogue = vimbrel::Catalogue::parse(*text, &error);
    if (!catalogue) throw std::runtime_error(error);
    benchmark::DoNotOptimize(catalogue->size());
  }
  state.counters["file_bytes"] = static_cast<double>(text->size());
}
BENCHMARK(ReadCatalogue)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

}  // namespace
