// Drawing a busy level while its pieces move, with the software renderer:
// every frame drawn whole (0) against what stands still kept in a layer (1).
// Only the drawing is timed; the frames between draws run untimed.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#include "app/game.h"
#include "engine/display/display.h"
#include "engine/display/painter.h"
#include "engine/input/input.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/scene_manager.h"
#include "engine/storage/files.h"
#include "play/level_catalogue.h"
#include "play/level_design.h"
#include "top/scenes.h"
#include "bench_engine.h"

namespace {

constexpr int kBusyLevel = 72;
// Long enough for the level's pieces to be on the move, short of their rest.
constexpr int kFramesAnAttempt = 180;

struct LevelGame : bench::HeadlessEngine {
  std::unique_ptr<vimbrel::Game> game;
  nlohmann::json firstMan;

  LevelGame() {
    std::string error;
    game = std::make_unique<vimbrel::Game>(engine);
    vimbrel::registerScenes(*game);
    game->programEntry();
    engine.scenes().carryOut();
    const auto designs = engine::files::readJson(std::string(VIMBREL_SOURCE_RESOURCES) + "/levelDesignFile.json", &error);
    if (!designs) throw std::runtime_error(error);
    firstMan = designs->at(vimbrel::levelKey(vimbrel::levelInfo(kBusyLevel).record)).at("manInt").at(0);
  }
  void touch(float x, float y) {
    engine.input().push(engine::TouchPhase::Began, x, y);
    engine.input().push(engine::TouchPhase::Ended, x, y);
    engine.runFrame();
  }
  // Enters the level afresh, chooses a man and presses start.
  void startAttempt() {
    engine.scenes().gotoScene(vimbrel::levelSceneName(kBusyLevel));
    for (int i = 0; i < 3; ++i) engine.runFrame();
    touch(firstMan.at("xposition").get<float>(), firstMan.at("yposition").get<float>());
    touch(420, 47);
  }
};

void DrawMovingLevelSoftware(benchmark::State& state) {
  LevelGame level;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 960, 720, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  {
    const auto layering = state.range(0) == 1 ? engine::Painter::Layering::StillFirst : engine::Painter::Layering::Whole;
    engine::Painter painter(renderer, level.engine.display(), layering);
    int frame = kFramesAnAttempt;
    for (auto _ : state) {
      state.PauseTiming();
      if (++frame > kFramesAnAttempt) {
        level.startAttempt();
        frame = 0;
      }
      level.engine.runFrame();
      state.ResumeTiming();
      painter.draw();
      benchmark::ClobberMemory();
    }
  }
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}
BENCHMARK(DrawMovingLevelSoftware)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
