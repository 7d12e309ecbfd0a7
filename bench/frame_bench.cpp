// How long a frame takes headless: an empty one, one with a few hundred
// display objects (some moving), and drawing those, or an alert, with the
// software renderer.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <filesystem>
#include <random>
#include <string>

#include "engine/display/display.h"
#include "engine/display/painter.h"
#include "engine/alert/alert.h"
#include "engine/runtime/engine.h"
#include "bench_engine.h"

namespace {

struct BenchEngine : bench::HeadlessEngine {
  // A scene-like tree: images, rectangles and texts, a tenth of them moving.
  void populate(int count) {
    auto& display = engine.display();
    auto& group = display.newGroup();
    for (int i = 0; i < count; ++i) {
      const float x = static_cast<float>(20 + (i * 37) % 440), y = static_cast<float>(80 + (i * 53) % 260);
      engine::DisplayObject* object = nullptr;
      switch (i % 3) {
        case 0: object = &display.newImage(group, "assets/circle2.png", 20, 20); break;
        case 1: object = &display.newRect(group, 0, 0, 30, 6); break;
        default: object = &display.newText(group, "Level " + std::to_string(i), 0, 0, "Arial-BoldMT", 14); break;
      }
      object->setPosition(x, y);
      object->setRotation(static_cast<float>(i % 90));
      if (i % 10 == 0) engine.transitions().to(*object, {.timeMs = 1e9, .x = x + 100});
    }
  }
};

void EmptyFrame(benchmark::State& state) {
  BenchEngine b;
  for (auto _ : state) b.engine.runFrame();
}
BENCHMARK(EmptyFrame);

void FrameWithObjects(benchmark::State& state) {
  BenchEngine b;
  b.populate(static_cast<int>(state.range(0)));
  for (auto _ : state) b.engine.runFrame();
}
BENCHMARK(FrameWithObjects)->Arg(300);

// Draws whatever the engine's display holds with the software renderer, as
// the headless screen and the screenshots do: whole every time, as a frame
// in which everything changed (a still tree would come from the kept layer).
void drawSoftware(BenchEngine& b, benchmark::State& state) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 960, 720, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  {
    engine::Painter painter(renderer, b.engine.display(), engine::Painter::Layering::Whole);
    for (auto _ : state) {
      painter.draw();
      benchmark::ClobberMemory();
    }
  }
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}

void DrawObjectsSoftware(benchmark::State& state) {
  BenchEngine b;
  b.populate(static_cast<int>(state.range(0)));
  drawSoftware(b, state);
}
BENCHMARK(DrawObjectsSoftware)->Arg(300);

// An alert of three buttons: rounded panels and buttons over the tint.
void DrawAlertSoftware(benchmark::State& state) {
  BenchEngine b;
  b.engine.alerts().show("Sandbox App Store", "Buy the lives for $0.99?", {"Buy", "Cancel", "Fail"}, nullptr);
  b.engine.runFrame();
  drawSoftware(b, state);
}
BENCHMARK(DrawAlertSoftware);

}  // namespace
