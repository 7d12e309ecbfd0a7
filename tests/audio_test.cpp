// The audio channels: completion by game time, limits, loops, replacement,
// bad files and the two independent volumes. Runs on SDL's dummy driver with
// tones written here, so every length is exact.
#include "engine/audio/audio.h"

#include "audio_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <SDL.h>

#include "engine/storage/folders.h"
#include "engine/time/clock.h"
#include "engine/trace/trace.h"

namespace {

namespace fs = std::filesystem;
using testing_support::writeTone;

// Fills the play settings that the tests vary. `loops` counts the repeats after the first round,
// so 2 on a 100 ms tone gives 300 ms, and -1 repeats without end. An empty `limitMs` leaves the
// sound to its own length, and an empty `onComplete` means that nobody is told of the end.
engine::PlayOptions options(int loops, std::optional<double> limitMs,
                            std::function<void()> onComplete = {}) {
  engine::PlayOptions out;
  out.loops = loops;
  out.limitMs = limitMs;
  out.onComplete = std::move(onComplete);
  return out;
}

// Settings for one plain round with no limit, where the test cares just about the callback.
engine::PlayOptions completing(std::function<void()> onComplete) {
  return options(0, std::nullopt, std::move(onComplete));
}

// Gives each test an open layer on the dummy driver with two tones to play. Tests of other outputs
// close it first and open it again in their own way, and the tones stay on disk meanwhile.
class AudioTest : public testing_support::AudioFixture {
 protected:
  // The base set-up goes first because it makes the "sounds" folder that the tones are written
  // into. A failed open is fatal here, so the test body is then skipped instead of running on a
  // closed layer.
  void SetUp() override {
    AudioFixture::SetUp();
    writeTone(folders.resource("sounds/short.wav"), 100);
    writeTone(folders.resource("sounds/long.wav"), 500);
    ASSERT_TRUE(audio.open(engine::Audio::Output::Dummy));
  }
  std::size_t errorCount() const { return trace.eventsOfType("error").size(); }

};

// One way for a sound to end: how it is played, and the game time at which it should be over.
struct LengthCase {
  const char* file;
  int loops;
  std::optional<double> limitMs;
  // The earlier of two ends: all rounds played, or the limit reached. A 500 ms tone limited to 130
  // ends at 130, but limited to 1400 it ends at 500.
  double endMs;
};

class AudioLengthTest : public AudioTest, public ::testing::WithParamInterface<LengthCase> {};

// Steps the clock a frame at a time and notes the game time inside the callback, so both the
// moment and the number of completions can be checked.
TEST_P(AudioLengthTest, CompletesOnceAtItsLengthInGameTime) {
  const LengthCase& c = GetParam();
  std::vector<double> completedAt;
  audio.play(3, c.file, options(c.loops, c.limitMs, [&] { completedAt.push_back(clock.nowMs()); }));
  // Runs a second past the expected end, so that a second completion would be caught too.
  while (clock.nowMs() < c.endMs + 1000.0) {
    const double before = clock.nowMs();
    runFrames(1);
    // Playing by game time up to the end, not after it.
    if (completedAt.empty()) {
      EXPECT_TRUE(audio.isPlaying(3)) << "at " << before;
    }
  }
  ASSERT_EQ(completedAt.size(), 1u);
  // The small tolerance allows for rounding in the sum of frame times. Completions come from
  // update(), so the end shows at the first frame on or after it: a limit of 130 ms falls between
  // the frames at 116.7 and 133.3 ms and is reported at 133.3, less than one frame late.
  EXPECT_GE(completedAt[0], c.endMs - 1e-6);
  EXPECT_LT(completedAt[0], c.endMs + engine::kFrameMs);
  EXPECT_FALSE(audio.isPlaying(3));

  const auto plays = soundEvents("play");
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0]["channel"], 3);
  EXPECT_EQ(plays[0]["file"], c.file);
  EXPECT_EQ(plays[0]["loops"], c.loops);
  // The trace names a limit whenever one was asked for, even the 1400 ms one that the sound does
  // not live to reach.
  EXPECT_EQ(plays[0].contains("limitMs"), c.limitMs.has_value());
  const auto ends = soundEvents("end");
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0]["channel"], 3);
}

// In order: one round, three rounds (the first and 2 repeats), a limit longer than the sound, a
// limit that cuts it short, and endless repeats that end just because of their limit.
INSTANTIATE_TEST_SUITE_P(Lengths, AudioLengthTest,
                         ::testing::Values(LengthCase{"sounds/short.wav", 0, std::nullopt, 100.0},
                                           LengthCase{"sounds/short.wav", 2, std::nullopt, 300.0},
                                           LengthCase{"sounds/long.wav", 0, 1400.0, 500.0},
                                           LengthCase{"sounds/long.wav", 0, 130.0, 130.0},
                                           LengthCase{"sounds/short.wav", -1, 250.0, 250.0}));

TEST_F(AudioTest, LimitHaltsTheMixerChannel) {
  audio.play(4, "sounds/long.wav", options(0, 50.0));
  // Shows that the mixer really was sounding, without which the false after the limit would prove
  // nothing.
  EXPECT_TRUE(audio.mixerSounding(4));
  runFrames(3);  // 50 ms of game time: far less wall time, so only the halt stops the mixer
  EXPECT_FALSE(audio.isPlaying(4));
  EXPECT_FALSE(audio.mixerSounding(4));
}

TEST_F(AudioTest, LoopingForeverNeverCompletes) {
  int completions = 0;
  audio.play(1, "sounds/short.wav", options(-1, std::nullopt, [&] { ++completions; }));
  // 600 frames are 10 s of game time, about a hundred rounds of the tone.
  runFrames(600);
  EXPECT_EQ(completions, 0);
  EXPECT_TRUE(audio.isPlaying(1));
  EXPECT_TRUE(soundEvents("end").empty());
}

// A replaced sound counts as ended: its callback fires once, at the next update, and its original
// end time is dropped.
TEST_F(AudioTest, PlayingOnABusyChannelReplacesAndCompletesTheOldSound) {
  int oldCompletions = 0;
  int newCompletions = 0;
  audio.play(2, "sounds/long.wav", completing([&] { ++oldCompletions; }));
  runFrames(3);
  audio.play(2, "sounds/short.wav", completing([&] { ++newCompletions; }));
  // Never from inside play(): the old completion waits for the next update.
  EXPECT_EQ(oldCompletions, 0);

  const auto& events = trace.eventsOfType("sound");
  // The three events are the first play, the end of the replaced sound and the second play. The
  // end is traced within play(), although its callback waits.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[1]["op"], "end");
  EXPECT_EQ(events[1]["replaced"], true);
  EXPECT_EQ(events[2]["op"], "play");
  EXPECT_EQ(events[2]["file"], "sounds/short.wav");

  runFrames(1);
  EXPECT_EQ(oldCompletions, 1);
  EXPECT_EQ(newCompletions, 0);
  // 60 frames are a second, well past the 500 ms mark, so a leftover end time of the old sound
  // would raise its count to 2.
  runFrames(60);  // past where the long sound would have ended
  EXPECT_EQ(oldCompletions, 1);
  EXPECT_EQ(newCompletions, 1);
}

TEST_F(AudioTest, DueCompletionsFireOldestEndFirst) {
  std::vector<int> order;
  // Channel 2 ends at 100 ms, channel 3 at 95 ms: both come due in the same frame.
  audio.play(2, "sounds/short.wav", completing([&] { order.push_back(2); }));
  // Started second and on the higher channel, yet due first, so neither the order of starting nor
  // the order of channels could give the expected result.
  audio.play(3, "sounds/long.wav", options(0, 95.0, [&] { order.push_back(3); }));
  // The fifth frame is at 83.3 ms, before both ends, and the sixth is at 100 ms, past both.
  runFrames(6);
  EXPECT_EQ(order, (std::vector<int>{3, 2}));
}

// Starting a sound from inside a completion must work while update() is still handing completions
// out, on the very channel that has just ended.
TEST_F(AudioTest, CompletionMayPlayAgainOnItsOwnChannel) {
  int rounds = 0;
  // The lambda refers to `again` itself by reference, so this variable has to outlive the frames
  // run below. Rounds 1 and 2 start another sound and round 3 does not, which makes three plays
  // with the first one.
  std::function<void()> again = [&] {
    if (++rounds < 3) audio.play(5, "sounds/short.wav", completing(again));
  };
  audio.play(5, "sounds/short.wav", completing(again));
  runFrames(60);
  EXPECT_EQ(rounds, 3);
  const auto plays = soundEvents("play");
  ASSERT_EQ(plays.size(), 3u);
  EXPECT_EQ(plays[0]["ms"], 0);
  // The replay starts in the same frame in which the sound before it ended, so no frame is lost
  // between rounds.
  EXPECT_EQ(plays[1]["ms"], 100);
  EXPECT_EQ(plays[2]["ms"], 200);
  EXPECT_EQ(soundEvents("end").size(), 3u);
}

// A sound file that cannot be decoded, and the way in which it is bad.
struct BadFileCase {
  // Becomes the ending of the test's name, so it has to be unique and made of letters and digits.
  const char* name;
  const char* file;
  const char* contents;  // null: the file does not exist
};

class AudioBadFileTest : public AudioTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(AudioBadFileTest, OneDiagnosticNothingPlaysAndItCompletes) {
  const BadFileCase& c = GetParam();
  // An empty string still makes a file, one of zero bytes; null leaves the path without a file.
  if (c.contents != nullptr) {
    std::ofstream(folders.resource(c.file), std::ios::binary) << c.contents;
  }
  // A good sound is put on the channel first, to show that a failed play does not replace it.
  audio.play(6, "sounds/long.wav");
  int completions = 0;
  audio.play(6, c.file, completing([&] { ++completions; }));
  // The same bad file again: each request completes, so callers waiting on it go on, but the
  // diagnostic is given once for the file.
  audio.play(6, c.file, completing([&] { ++completions; }));
  runFrames(1);

  EXPECT_EQ(completions, 2);
  const auto errors = trace.eventsOfType("error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0]["message"].get<std::string>().find(c.file), std::string::npos);
  // What played on the channel goes on; the bad file never appears as played.
  EXPECT_TRUE(audio.isPlaying(6));
  const auto plays = soundEvents("play");
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0]["file"], "sounds/long.wav");
}

INSTANTIATE_TEST_SUITE_P(BadFiles, AudioBadFileTest,
                         ::testing::Values(BadFileCase{"Missing", "sounds/missing.wav", nullptr},
                                           BadFileCase{"Garbage", "sounds/garbage.wav",
                                                       "RIFF\x10not a wave"},
                                           BadFileCase{"Empty", "sounds/empty.mp3", ""}),
                         [](const auto& test) { return std::string(test.param.name); });

// Channels run from 1 to kChannelCount. Each refused request gives its own error and still
// completes at the next update.
TEST_F(AudioTest, ChannelOutsideTheRangeIsRefusedAndCompletes) {
  int completions = 0;
  audio.play(0, "sounds/short.wav", completing([&] { ++completions; }));
  audio.play(engine::Audio::kChannelCount + 1, "sounds/short.wav",
             completing([&] { ++completions; }));
  runFrames(1);
  EXPECT_EQ(completions, 2);
  EXPECT_EQ(errorCount(), 2u);
  EXPECT_TRUE(soundEvents("play").empty());
  // The highest number itself is valid, which pins the upper bound from both sides.
  audio.play(engine::Audio::kChannelCount, "sounds/short.wav");
  EXPECT_TRUE(audio.isPlaying(engine::Audio::kChannelCount));
}

// The mixer's level is 128 times the channel's maximum times the master: 0.5 gives 64, and a
// master of 0.5 brings that to 32. Each factor is remembered by itself, so a master of 0 silences
// a channel without losing its maximum.
TEST_F(AudioTest, MaxAndMasterVolumesAreIndependent) {
  audio.setMaxVolume(1, 0.5f);
  EXPECT_EQ(audio.mixerVolume(1), 64);
  EXPECT_EQ(audio.mixerVolume(2), 128);
  audio.setMasterVolume(0.5f);
  EXPECT_EQ(audio.mixerVolume(1), 32);
  EXPECT_EQ(audio.mixerVolume(2), 64);
  audio.setMasterVolume(0.0f);
  EXPECT_EQ(audio.mixerVolume(1), 0);
  EXPECT_FLOAT_EQ(audio.maxVolume(1), 0.5f);
  // Raising the maximum under a master of 0 stays inaudible until the master comes back up.
  audio.setMaxVolume(1, 1.0f);
  EXPECT_EQ(audio.mixerVolume(1), 0);
  audio.setMasterVolume(1.0f);
  EXPECT_EQ(audio.mixerVolume(1), 128);

  const auto maxEvents = soundEvents("maxVolume");
  ASSERT_EQ(maxEvents.size(), 2u);
  EXPECT_EQ(maxEvents[0]["channel"], 1);
  EXPECT_DOUBLE_EQ(maxEvents[0]["volume"].get<double>(), 0.5);
  EXPECT_EQ(soundEvents("masterVolume").size(), 3u);
}

TEST_F(AudioTest, VolumesOutsideZeroToOneAreClamped) {
  audio.setMaxVolume(2, 1.7f);
  audio.setMaxVolume(3, -0.3f);
  // NaN compares false with every number, so it can slip through a plain range check; here it has
  // to come out as 0.
  audio.setMaxVolume(4, std::nanf(""));
  EXPECT_FLOAT_EQ(audio.maxVolume(2), 1.0f);
  EXPECT_FLOAT_EQ(audio.maxVolume(3), 0.0f);
  EXPECT_FLOAT_EQ(audio.maxVolume(4), 0.0f);
  EXPECT_EQ(audio.mixerVolume(2), 128);
  EXPECT_EQ(audio.mixerVolume(3), 0);
}

// Volumes belong to the layer and not to the open device, so they are applied on opening: 128 x
// 0.25 x 0.5 is 16, and the untouched channel 8 gets 128 x 0.5, which is 64.
TEST_F(AudioTest, VolumesSetBeforeOpeningReachTheMixer) {
  audio.close();
  audio.setMaxVolume(7, 0.25f);
  audio.setMasterVolume(0.5f);
  ASSERT_TRUE(audio.open(engine::Audio::Output::Dummy));
  EXPECT_EQ(audio.mixerVolume(7), 16);
  EXPECT_EQ(audio.mixerVolume(8), 64);
}

// The second layer is refused with one error while the first is open, and the refusal leaves it
// fit to open later.
TEST_F(AudioTest, OnlyOneAudioIsOpenAtATime) {
  engine::Audio second(trace, clock, folders);
  EXPECT_FALSE(second.open(engine::Audio::Output::Dummy));
  EXPECT_EQ(errorCount(), 1u);
  audio.close();
  EXPECT_TRUE(second.open(engine::Audio::Output::Dummy));
  second.play(1, "sounds/short.wav");
  EXPECT_TRUE(second.isPlaying(1));
}

TEST_F(AudioTest, NoDeviceFallsBackToSilentAudioThatBehavesTheSame) {
  audio.close();
  const char* previous = std::getenv("SDL_AUDIODRIVER");
  // Copied into a string, because the pointer from getenv may no longer hold the old value once
  // setenv has run.
  const std::optional<std::string> saved =
      previous ? std::optional<std::string>(previous) : std::nullopt;
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  const bool opened = audio.open(engine::Audio::Output::Device);
  // The variable is put back before the result is asserted, so a failure here cannot leave the bad
  // driver name to later tests.
  if (saved) {
    ::setenv("SDL_AUDIODRIVER", saved->c_str(), 1);
  } else {
    ::unsetenv("SDL_AUDIODRIVER");
  }
  ASSERT_TRUE(opened);
  const auto errors = trace.eventsOfType("error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0]["message"].get<std::string>().find("no audio device"), std::string::npos);

  bool completed = false;
  audio.play(2, "sounds/short.wav", completing([&] { completed = true; }));
  runFrames(6);
  EXPECT_TRUE(completed);
}

// A tone's length as decoded: whole samples of the mixer's rate.
double toneMs(int ms) {
  // The first division is between integers and gives 44 samples per ms, the same sum as in
  // writeTone. So 100 ms is 4400 samples, or about 99.77 ms, and the tests compare with that
  // instead of the round number.
  return (testing_support::kToneRate / 1000 * ms) * 1000.0 / testing_support::kToneRate;
}

// A silent output takes lengths from the sounds' index and never brings the
// mixer up; a file the index does not know as it is on disk is decoded after
// all, so a changed or damaged file ends and fails exactly as with a mixer.
TEST_F(AudioTest, SilentOutputTakesLengthsFromTheIndexAndDecodesWhatItDoesNotKnow) {
  audio.close();
  std::string error;
  ASSERT_TRUE(engine::Audio::writeSoundIndex(folders, trace, &error)) << error;  // short and long
  // The index is already written, so this file and the next are unknown to it, and the rewritten
  // long tone no longer matches its entry.
  writeTone(folders.resource("sounds/unindexed.wav"), 300);
  std::ofstream(folders.resource("sounds/garbage.wav"), std::ios::binary) << "RIFF\x10not a wave";
  writeTone(folders.resource("sounds/long.wav"), 400);  // changed since it was indexed
  ASSERT_TRUE(audio.open(engine::Audio::Output::Silent));

  EXPECT_DOUBLE_EQ(audio.lengthMs("sounds/short.wav").value_or(-1), toneMs(100));
  // Has to come before the lengths below: those files need decoding, and that may start SDL's
  // audio.
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "an indexed sound needs no mixer";
  EXPECT_FALSE(audio.mixerSounding(1));
  // The result must be the length of the new 400 ms tone and not the 500 ms one that was indexed.
  // The -1 turns a missing length into a plain mismatch.
  EXPECT_DOUBLE_EQ(audio.lengthMs("sounds/long.wav").value_or(-1), toneMs(400));
  EXPECT_DOUBLE_EQ(audio.lengthMs("sounds/unindexed.wav").value_or(-1), toneMs(300));
  EXPECT_FALSE(audio.lengthMs("sounds/garbage.wav"));
  // The one error belongs to the garbage file; the changed file and the unindexed one are no
  // faults.
  EXPECT_EQ(errorCount(), 1u);

  bool completed = false;
  audio.play(3, "sounds/short.wav", completing([&] { completed = true; }));
  // Five frames reach 83.3 ms and two more reach 116.7 ms, on either side of the tone's end.
  runFrames(5);
  EXPECT_FALSE(completed);
  runFrames(2);
  EXPECT_TRUE(completed);
}

TEST_F(AudioTest, ADamagedIndexIsOneDiagnosticAndEverySoundIsDecoded) {
  audio.close();
  // Damaged in two ways: the outer brace is not closed, and the size is a word instead of a
  // number.
  std::ofstream(folders.resource("sounds/index.json")) << "{\"sounds/short.wav\": {\"size\": \"big\"}";
  ASSERT_TRUE(audio.open(engine::Audio::Output::Silent));
  EXPECT_DOUBLE_EQ(audio.lengthMs("sounds/short.wav").value_or(-1), toneMs(100));
  EXPECT_EQ(errorCount(), 1u);
}

}  // namespace

// A window shows its first frame silent and brings its device up after: a
// sound that started before ends when it would have, the next play sounds,
// and a file known only by its index is decoded once there is a mixer.
TEST_F(AudioTest, SilentOutputBroughtUpKeepsItsTimesAndSoundsFromTheNextPlay) {
  audio.close();
  std::string error;
  ASSERT_TRUE(engine::Audio::writeSoundIndex(folders, trace, &error)) << error;
  ASSERT_TRUE(audio.open(engine::Audio::Output::Silent));
  audio.setMaxVolume(2, 0.5f);
  bool longEnded = false;
  // Started at time 0 with no mixer, so its end can come just from the indexed length and the game
  // clock.
  audio.play(1, "sounds/long.wav", completing([&] { longEnded = true; }));
  runFrames(3);
  ASSERT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);

  // Brings the device up on the layer that is already open, without a close in between, so
  // channels and volumes carry over.
  ASSERT_TRUE(audio.bringUp(engine::Audio::Output::Dummy));
  EXPECT_TRUE(audio.isPlaying(1));
  EXPECT_FALSE(audio.mixerSounding(1)) << "what started silent stays silent";
  EXPECT_EQ(audio.mixerVolume(2), 64) << "volumes set while silent reach the mixer";
  audio.play(2, "sounds/long.wav");
  EXPECT_TRUE(audio.mixerSounding(2));
  EXPECT_DOUBLE_EQ(audio.lengthMs("sounds/long.wav").value_or(-1), toneMs(500));

  runFrames(26);  // 29 frames: 483 ms of the 500
  EXPECT_FALSE(longEnded);
  // The 31st frame is at 516.7 ms, past the end. Bringing the device up neither restarted the
  // sound nor moved its end.
  runFrames(2);
  EXPECT_TRUE(longEnded);
  EXPECT_EQ(errorCount(), 0u);
}
