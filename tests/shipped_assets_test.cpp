// The shipped images and sounds are there and can be used.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/display/display.h"
#include "engine/time/clock.h"
#include "engine/trace/trace.h"
#include "support.h"

namespace {

const engine::Folders kShipped{VIMBREL_SOURCE_RESOURCES, {}};

}  // namespace

TEST(ShippedAssets, EverySoundDecodesAndEndsAfterItsLength) {
  engine::Trace trace;
  trace.keepInMemory(true);
  engine::Clock clock;
  engine::Audio audio(trace, clock, kShipped);
  ASSERT_TRUE(audio.open(engine::Audio::Output::Dummy));
  const char* files[] = {"sounds/soundtrack.mp3", "sounds/startgame.mp3", "sounds/personHit.mp3",
                         "sounds/explosion.mp3",  "sounds/spring.wav",    "sounds/piston.wav",
                         "sounds/alarm.wav"};
  int channel = 1;
  for (const char* file : files) audio.play(channel++, file);
  EXPECT_TRUE(trace.eventsOfType("error").empty()) << trace.eventsOfType("error")[0].dump();
  // The cues are short; the soundtrack is about half a minute.
  for (int frame = 0; frame < 60 * 5; ++frame) {
    clock.advance();
    audio.update();
  }
  for (int c = 2; c <= 7; ++c) EXPECT_FALSE(audio.isPlaying(c)) << files[c - 1];
  EXPECT_TRUE(audio.isPlaying(1));
}

// Runs nobody listens to take the sounds' lengths from their index: it must
// be the real decoding of the shipped files (vimbrel-sound-index RESOURCES
// writes it anew after a sound changes).
TEST(ShippedAssets, TheSoundIndexGivesEverySoundItsDecodedLength) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(kShipped.resource("sounds"))) {
    if (entry.path().extension() != ".json") files.push_back("sounds/" + entry.path().filename().string());
  }
  ASSERT_FALSE(files.empty());
  engine::Trace trace;
  trace.keepInMemory(true);
  engine::Clock clock;
  std::vector<double> decoded;
  {
    engine::Audio audio(trace, clock, kShipped);
    ASSERT_TRUE(audio.open(engine::Audio::Output::Dummy));
    for (const auto& file : files) decoded.push_back(audio.lengthMs(file).value_or(-1));
  }
  engine::Audio silent(trace, clock, kShipped);
  ASSERT_TRUE(silent.open(engine::Audio::Output::Silent));
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(silent.lengthMs(files[i]).value_or(-2), decoded[i])
        << files[i] << ": run vimbrel-sound-index on the resource folder";
  }
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "a sound missing from the index was decoded";
  EXPECT_TRUE(trace.eventsOfType("error").empty());
}

TEST(ShippedAssets, ImagesOfTheLoadingScreenExistAtEveryScale) {
  engine::Trace trace;
  engine::Display display(kShipped, trace);
  for (int width : {480, 960, 1920}) {
    display.setViewport(width, width * 3 / 4);
    for (const char* path : {"assets/stages/background.jpg", "assets/mainYellow.png", "assets/startButton.png"}) {
      const auto file = display.imageFile(path);
      ASSERT_FALSE(file.empty()) << path;
      if (width >= 960) {
        EXPECT_NE(file.filename().string().find('@'), std::string::npos) << file;
      }
    }
  }
}

// The frame overlay's rounded black frame: the screen's corners outside its
// curve are black too, on the 4:3 field and on a wide phone, so no yellow
// shows beyond the frame.
TEST(ShippedAssets, TheFrameLetsNoYellowShowAtItsCorners) {
  for (const engine::PixelSize size : {engine::PixelSize{960, 720}, engine::PixelSize{1334, 750}}) {
    engine::Options options;
    options.size = size;
    testing_support::HeadlessGame headless(options);
    headless.enter();
    headless.engine().scenes().gotoScene("stages.level1");
    headless.frames(2);
    const auto png = headless.dir() / "frame.png";
    std::string error;
    ASSERT_TRUE(headless.engine().saveScreenshot(png, &error)) << error;
    struct Free {
      void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
    };
    std::unique_ptr<SDL_Surface, Free> loaded(IMG_Load(png.c_str()));
    ASSERT_TRUE(loaded) << IMG_GetError();
    std::unique_ptr<SDL_Surface, Free> picture(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
    ASSERT_EQ(picture->w, size.width);
    auto brightness = [&](int x, int y) {
      const auto* p = static_cast<const Uint8*>(picture->pixels) + y * picture->pitch + 4 * x;
      return (p[0] + p[1] + p[2]) / 3;
    };
    // From each corner of the screen along its diagonal up to the frame's
    // line: every pixel dark (the frame's corner radius is 14 units).
    const int w = picture->w, h = picture->h;
    for (int d = 0; d < 6; ++d) {
      for (const auto& [x, y] : {std::pair{d, d}, std::pair{w - 1 - d, d}, std::pair{d, h - 1 - d},
                                 std::pair{w - 1 - d, h - 1 - d}}) {
        EXPECT_LT(brightness(x, y), 60) << size.width << "x" << size.height << " at " << x << "," << y;
      }
    }
    // Well inside, the scene's yellow.
    EXPECT_GT(brightness(w / 2, h / 2), 150);
  }
}

// The spill's drop is laid in tiles side by side: at every scale the tile is
// there, at 1, 2 and 4 times its size, with a drop in it and an edge left
// clear all round, so that neighbouring drops never join into a band.
TEST(ShippedAssets, TheSpillTileHasADropClearOfItsEdgesAtEveryScale) {
  struct Freer {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
  };
  int baseWidth = 0, baseHeight = 0;
  for (const auto& [suffix, scale] : std::vector<std::pair<std::string, int>>{{"", 1}, {"@2x", 2}, {"@4x", 4}}) {
    const std::filesystem::path file = std::filesystem::path(VIMBREL_SOURCE_RESOURCES) / ("assets/spill" + suffix + ".png");
    std::unique_ptr<SDL_Surface, Freer> loaded(IMG_Load(file.string().c_str()));
    ASSERT_TRUE(loaded) << file << ": " << IMG_GetError();
    std::unique_ptr<SDL_Surface, Freer> rgba(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
    ASSERT_TRUE(rgba);
    const int w = rgba->w, h = rgba->h;
    if (scale == 1) baseWidth = w, baseHeight = h;
    EXPECT_EQ(w, baseWidth * scale) << file;
    EXPECT_EQ(h, baseHeight * scale) << file;
    auto alphaAt = [&](int x, int y) { return static_cast<const Uint8*>(rgba->pixels)[y * rgba->pitch + 4 * x + 3]; };
    int edge = 0, inked = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        if ((x == 0 || y == 0 || x == w - 1 || y == h - 1) && alphaAt(x, y) != 0) ++edge;
        if (alphaAt(x, y) >= 128) ++inked;
      }
    }
    EXPECT_EQ(edge, 0) << file << ": the drop reaches the tile's edge";
    EXPECT_GT(inked, w * h / 10) << file << ": no drop to speak of";
  }
}
