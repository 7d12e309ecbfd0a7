// Drawing a busy level while its pieces move, with the software renderer:
// every frame drawn whole (0) against what stands still kept in a layer (1),
// with the share of the target's pixels a window is sent a frame (the
// painter's damage). And a window's question whether to draw at all: a
// signature of the tree and then the draw list (0, two walks) against the
// draw list alone (1). Only the drawing or the question is timed; the
// frames between run untimed.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#include "app/game.h"
#include "engine/display/display.h"
#include "engine/display/frame_signature.h"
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
    double sent = 0;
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
      for (const engine::PixelRect& r : painter.damage()) sent += static_cast<double>(r.width) * r.height;
    }
    state.counters["sent_share"] =
        benchmark::Counter(sent / (960.0 * 720.0), benchmark::Counter::kAvgIterations);
  }
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}
BENCHMARK(DrawMovingLevelSoftware)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void DecideMovingLevelFrame(benchmark::State& state) {
  LevelGame level;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 960, 720, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  {
    engine::Painter painter(renderer, level.engine.display());
    const bool twoWalks = state.range(0) == 0;
    int frame = kFramesAnAttempt;
    for (auto _ : state) {
      state.PauseTiming();
      if (++frame > kFramesAnAttempt) {
        level.startAttempt();
        frame = 0;
      }
      level.engine.runFrame();
      state.ResumeTiming();
      if (twoWalks) benchmark::DoNotOptimize(engine::frameSignature(level.engine.display()));
      benchmark::DoNotOptimize(painter.collect());
      state.PauseTiming();
      painter.draw();  // what the window would draw, so the next frame compares with it
      state.ResumeTiming();
    }
  }
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}
// A fixed count: the untimed frames and draws between cost far more than the timed question.
BENCHMARK(DecideMovingLevelFrame)->Arg(0)->Arg(1)->Iterations(720)->Unit(benchmark::kMicrosecond);

}  // namespace
