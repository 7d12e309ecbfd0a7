// The shipped images and sounds are there and can be used.
#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "engine/display/display.h"
#include "engine/time/clock.h"
#include "engine/trace/trace.h"

namespace {

const engine::Folders kShipped{VIMBREL_SOURCE_RESOURCES, {}};

}  // namespace

TEST(ShippedAssets, EverySoundDecodesAndEndsAfterItsLength) {
  engine::Trace trace;
  trace.keepInMemory(true);
  engine::Clock clock;
  engine::Audio audio(trace, clock, kShipped);
  ASSERT_TRUE(audio.open(true));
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
