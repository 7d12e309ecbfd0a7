// The painter keeps what did not change in a layer and draws only the rest
// over it: frames of real levels, still and moving, at two scales, must be
// the same to the pixel as frames drawn whole. And a window that is sent
// only the painter's damage each frame shows those same frames.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/display.h"
#include "engine/display/painter.h"
#include "engine/storage/files.h"
#include "level_play.h"
#include "play/level_catalogue.h"
#include "play/level_design.h"
#include "support.h"

namespace {

// A frame drawn in memory: the software renderer draws straight into the surface, so a test can
// read the pixels back. The initialisers run in the order the fields are declared below, and each
// needs the one before it, so the fields must keep that order.
struct Canvas {
  Canvas(int width, int height, engine::Display& display, engine::Painter::Layering layering)
      : surface(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888)),
        renderer(SDL_CreateSoftwareRenderer(surface)),
        painter(std::make_unique<engine::Painter>(renderer, display, layering)) {}
  // The painter is reset by hand because a member is otherwise destroyed only after this body,
  // when its renderer would already be gone. The surface goes last, as the renderer draws into it.
  ~Canvas() {
    painter.reset();
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  bool samePixels(const Canvas& other) const { return samePixelsAs(other.surface); }
  // Rows are compared one by one since the pitch may exceed the four bytes a pixel takes, and
  // padding must not count. The other surface must have the same format and be at least this
  // large; neither is checked.
  bool samePixelsAs(const SDL_Surface* other) const {
    for (int y = 0; y < surface->h; ++y) {
      const auto* a = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
      const auto* b = static_cast<const Uint8*>(other->pixels) + y * other->pitch;
      if (std::memcmp(a, b, static_cast<std::size_t>(surface->w) * 4) != 0) return false;
    }
    return true;
  }
  // What a window that is sent only the damage of each frame shows: the
  // damaged rectangles copied over what it showed before.
  void sendDamage(SDL_Surface* shown) const {
    // Rectangles are in surface pixels and are not clipped here. One with x 10 and width 5 copies
    // bytes 40 to 59 of each of its rows.
    for (const engine::PixelRect& r : painter->damage()) {
      for (int y = r.y; y < r.y + r.height; ++y) {
        const auto* from = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + r.x * 4;
        auto* to = static_cast<Uint8*>(shown->pixels) + y * shown->pitch + r.x * 4;
        std::memcpy(to, from, static_cast<std::size_t>(r.width) * 4);
      }
    }
  }

  SDL_Surface* surface;
  SDL_Renderer* renderer;
  std::unique_ptr<engine::Painter> painter;
};

class PainterLayer : public level_play::LevelPlay, public testing::WithParamInterface<int> {};

TEST_P(PainterLayer, FramesDrawnOverTheKeptLayerEqualFramesDrawnWhole) {
  const int level = GetParam();
  std::string error;
  const auto shipped = engine::files::readJson(std::string(VIMBREL_SOURCE_RESOURCES) + "/levelDesignFile.json", &error);
  ASSERT_TRUE(shipped) << error;
  build(level, shipped->at(vimbrel::levelKey(vimbrel::levelInfo(level).record)));
  engine::Display& display = game.engine().display();

  // The same frame made three ways at one size. The shown surface is never cleared between frames,
  // so a change left out of the damage stays visible as a stale pixel.
  struct Scale {
    int width, height;
    std::unique_ptr<Canvas> layered, whole;
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> shown;
  };
  std::vector<Scale> scales;
  for (auto [w, h] : {std::pair{960, 720}, std::pair{480, 360}}) {
    // SDL hands out the shown surface zeroed, so the first frame's damage has to cover whatever
    // the frame paints.
    scales.push_back({w, h, std::make_unique<Canvas>(w, h, display, engine::Painter::Layering::StillFirst),
                      std::make_unique<Canvas>(w, h, display, engine::Painter::Layering::Whole),
                      {SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888), SDL_FreeSurface}});
  }
  // A failed ASSERT in here leaves only the lambda; the test goes on to its next frame.
  auto drawAndCompare = [&](const std::string& when) {
    for (Scale& s : scales) {
      // Both sizes share one display, so the viewport must be set before either painter collects
      // or draws.
      display.setViewport(s.width, s.height);
      const bool changed = s.layered->painter->collect();
      s.layered->painter->draw();
      s.layered->sendDamage(s.shown.get());
      ASSERT_TRUE(changed || s.layered->painter->damage().empty()) << "an unchanged list damages nothing";
      s.whole->painter->draw();
      ASSERT_TRUE(s.layered->samePixels(*s.whole)) << "level " << level << " " << when << " at " << s.width;
      ASSERT_TRUE(s.whole->samePixelsAs(s.shown.get())) << "level " << level << " " << when << " at " << s.width
                                                          << ": the damage sent misses a change";
    }
  };

  for (int frame = 0; frame < 3; ++frame) drawAndCompare("still, frame " + std::to_string(frame));
  EXPECT_EQ(scales[0].layered->painter->keptObjects(), scales[0].layered->painter->drawnObjects())
      << "a still level comes whole from the layer";

  touchMan(0);
  pressStart();
  std::size_t movingFramesFromTheLayer = 0, movingFramesSentInPart = 0;
  for (int frame = 0; frame < 90; ++frame) {
    game.frames(1);
    // Dropped before the draw, so this very frame must come out right without the old layer.
    if (frame == 45) scales[0].layered->painter->forgetLayer();  // as after a lost device
    drawAndCompare("moving, frame " + std::to_string(frame));
    const engine::Painter& painter = *scales[0].layered->painter;
    // Counts only a mix: 12 kept of 20 drawn counts, 0 or 20 of 20 does not.
    if (painter.keptObjects() > 0 && painter.keptObjects() < painter.drawnObjects()) ++movingFramesFromTheLayer;
    if (!painter.damagedWhole()) ++movingFramesSentInPart;
  }
  // At most 29 of the 90 frames may miss either count.
  EXPECT_GT(movingFramesFromTheLayer, 60u) << "while pieces move, what stands still comes from the layer";
  EXPECT_GT(movingFramesSentInPart, 60u) << "while pieces move, the window is sent only what moved";
}

INSTANTIATE_TEST_SUITE_P(Levels, PainterLayer, testing::Values(1, 20, 38, 47, 63, 72));

}  // namespace
