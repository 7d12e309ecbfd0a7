// The sound cues: which file plays on which channel, the rotating man-hit
// channels, the alarm's limit, and the music cap against the master volume.
// The cue files are tones written here under the shipped names (the mixer
// recognises a WAV by its contents, whatever the file is called).
#include "app/sound.h"

#include "audio_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/storage/folders.h"
#include "engine/time/clock.h"
#include "engine/trace/trace.h"

namespace {

namespace fs = std::filesystem;

using testing_support::writeTone;

// Plays each cue through the sound module on a dummy audio output and checks what came of it, both
// in the trace's play and end events and in the channel states and volumes that the audio engine
// reports. SetUp writes the tones before it opens the audio; a test then calls cues on the shared
// module and moves game time on with runFrames, 60 frames to a second. The tone lengths are part
// of the expectations, since several tests count frames up to the moment a cue ends.
constexpr int kHitMs = 300;
// Longer than the alarm's 1400 ms limit, so an end at 1400 ms can only come from the limit and not
// from the file running out.
constexpr int kAlarmMs = 2000;

class SoundTest : public testing_support::AudioFixture {
 protected:
  // googletest calls only the most derived SetUp, so the base fixture's has to be called here,
  // ahead of everything that uses the folders.
  void SetUp() override {
    AudioFixture::SetUp();
    writeTone(folders.resource("sounds/soundtrack.mp3"), 1000);
    writeTone(folders.resource("sounds/startgame.mp3"), 100);
    writeTone(folders.resource("sounds/personHit.mp3"), kHitMs);
    writeTone(folders.resource("sounds/explosion.mp3"), 400);
    writeTone(folders.resource("sounds/spring.wav"), 100);
    writeTone(folders.resource("sounds/piston.wav"), 100);
    writeTone(folders.resource("sounds/alarm.wav"), kAlarmMs);
    ASSERT_TRUE(audio.open(engine::Audio::Output::Dummy));
  }
  // Channels in the order in which they were played since the test began; a channel played twice
  // is listed twice.
  std::vector<int> playedChannels() const {
    std::vector<int> out;
    for (const auto& event : soundEvents("play")) out.push_back(event["channel"].get<int>());
    return out;
  }
  // Channels count from 1, so index 0 of the result holds channel 1.
  std::vector<int> allMixerVolumes() const {
    std::vector<int> out;
    for (int channel = 1; channel <= engine::Audio::kChannelCount; ++channel) {
      out.push_back(audio.mixerVolume(channel));
    }
    return out;
  }

  // Built with the fixture object, before SetUp opens the audio, and destroyed before the base
  // class that holds the engine it refers to.
  vimbrel::Sound sound{audio};
};

// An empty limitMs is a claim of its own: the play event must then have no such field at all.
struct CueCase {
  const char* name;
  std::function<void(vimbrel::Sound&)> cue;
  int channel;
  const char* file;
  int loops;
  std::optional<double> limitMs;
};

class SoundCueTest : public SoundTest, public ::testing::WithParamInterface<CueCase> {};

TEST_P(SoundCueTest, PlaysItsFileOnItsChannel) {
  const CueCase& c = GetParam();
  c.cue(sound);
  const auto plays = soundEvents("play");
  // An assertion and not an expectation, because the lines below index the first event.
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0]["channel"], c.channel);
  EXPECT_EQ(plays[0]["file"], c.file);
  EXPECT_EQ(plays[0]["loops"], c.loops);
  // A missing limit reads as 0.0 here and so fails against 1400.
  if (c.limitMs) {
    EXPECT_DOUBLE_EQ(plays[0].value("limitMs", 0.0), *c.limitMs);
  } else {
    EXPECT_FALSE(plays[0].contains("limitMs"));
  }
  EXPECT_TRUE(trace.eventsOfType("error").empty());
}

// The man-hit row names channel 10, the first of the rotating ones, because each case starts with
// a new module. The last argument turns the case name into the test name, so names must be unique
// and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cues, SoundCueTest,
    ::testing::Values(CueCase{"backgroundSound", [](vimbrel::Sound& s) { s.backgroundSound(); }, 1,
                              "sounds/soundtrack.mp3", -1, std::nullopt},
                      CueCase{"buttonPress", [](vimbrel::Sound& s) { s.buttonPress(); }, 2,
                              "sounds/startgame.mp3", 0, std::nullopt},
                      CueCase{"personHit", [](vimbrel::Sound& s) { s.personHit(); }, 10,
                              "sounds/personHit.mp3", 0, std::nullopt},
                      CueCase{"explosion", [](vimbrel::Sound& s) { s.explosion(); }, 4,
                              "sounds/explosion.mp3", 0, std::nullopt},
                      CueCase{"bounce", [](vimbrel::Sound& s) { s.bounce(); }, 5,
                              "sounds/spring.wav", 0, std::nullopt},
                      CueCase{"piston", [](vimbrel::Sound& s) { s.piston(); }, 6,
                              "sounds/piston.wav", 0, std::nullopt},
                      CueCase{"startGame", [](vimbrel::Sound& s) { s.startGame(); }, 7,
                              "sounds/alarm.wav", 0, 1400.0}),
    [](const auto& test) { return std::string(test.param.name); });

// The three hits start at frames 0, 2 and 4. A 300 ms tone lasts 18 frames, so after the 6 frames
// of the loop another 12 bring the first hit to its end, while the others run on to frames 20 and
// 22.
TEST_F(SoundTest, OverlappingHitsTakeTheNextChannelsAndStartOverWhenOneEnds) {
  for (int hit = 0; hit < 3; ++hit) {
    sound.personHit();
    runFrames(2);
  }
  EXPECT_EQ(playedChannels(), (std::vector<int>{10, 11, 12}));
  EXPECT_EQ(sound.hitCueCounter(), 3);

  runFrames(kHitMs * 60 / 1000 - 6);  // 300 ms after the first hit: it ends, the others still sound
  // One ending cue sets the counter straight to 0, not down to 2, although two hits still sound.
  EXPECT_EQ(sound.hitCueCounter(), 0);
  EXPECT_FALSE(audio.isPlaying(10));
  EXPECT_TRUE(audio.isPlaying(11));
  EXPECT_TRUE(audio.isPlaying(12));
  // With the counter at 0 the next hit goes back to channel 10, which has just fallen silent.
  sound.personHit();
  EXPECT_EQ(playedChannels().back(), 10);

  runFrames(60);  // all quiet again
  sound.personHit();
  EXPECT_EQ(playedChannels(), (std::vector<int>{10, 11, 12, 10, 10}));
}

// Two failed hits leave a single error event. The counter must return to 0 as well, or later hits
// would start further up the channels with nothing sounding.
TEST_F(SoundTest, MissingHitCueGivesOneDiagnosticAndStillResetsTheCounter) {
  fs::remove(folders.resource("sounds/personHit.mp3"));
  sound.personHit();
  sound.personHit();
  runFrames(1);
  EXPECT_EQ(trace.eventsOfType("error").size(), 1u);
  EXPECT_EQ(sound.hitCueCounter(), 0);
  EXPECT_TRUE(soundEvents("play").empty());
}

// The inner scope destroys the module while its hit still sounds. The 60 frames, 1000 ms, then
// carry the 300 ms tone past its end, and the one end event shows that the completion came after
// the module was gone.
TEST_F(SoundTest, HitCompletionAfterTheModuleIsGoneIsHarmless) {
  {
    vimbrel::Sound shortLived(audio);
    shortLived.personHit();
  }
  runFrames(60);
  EXPECT_EQ(soundEvents("end").size(), 1u);
}

// 83 frames are about 1383 ms and 84 are exactly 1400 ms, so the two checks enclose the limit
// within a single frame.
TEST_F(SoundTest, StartAlarmStopsAfter1400Ms) {
  sound.startGame();
  runFrames(83);
  EXPECT_TRUE(audio.isPlaying(7));
  runFrames(1);
  EXPECT_FALSE(audio.isPlaying(7));
  // The mixer has had far less than 1400 ms of wall time, so only the cut stops it.
  EXPECT_FALSE(audio.mixerSounding(7));
  const auto ends = soundEvents("end");
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0]["channel"], 7);
  EXPECT_EQ(ends[0]["ms"], 1400);
}

// The music is heard only when both its own cap and the master volume allow it. The steps close
// the cap, then mute, then lift the cap, then unmute, and after each one the other setting must be
// unchanged.
TEST_F(SoundTest, MusicCapAndMasterVolumeAreIndependent) {
  sound.backgroundSound();
  sound.startGame();
  EXPECT_EQ(audio.mixerVolume(1), 0);
  EXPECT_EQ(audio.mixerVolume(7), 128);
  EXPECT_TRUE(audio.isPlaying(1));  // the soundtrack runs on, unheard

  sound.muteAll();
  EXPECT_FLOAT_EQ(audio.maxVolume(1), 0.0f);
  sound.startGame();  // the alarm is muted too
  EXPECT_EQ(audio.mixerVolume(7), 0);

  sound.endGame();  // lifts the cap, but does not undo the mute
  EXPECT_FLOAT_EQ(audio.maxVolume(1), 1.0f);
  EXPECT_EQ(allMixerVolumes(), std::vector<int>(engine::Audio::kChannelCount, 0));

  sound.unmuteAll();
  EXPECT_EQ(audio.mixerVolume(1), 128);
  EXPECT_EQ(audio.mixerVolume(7), 128);
}

// Channel 2 returns to the full 128 after the unmute, but channel 1 stays at 0 because startGame
// closed its cap.
TEST_F(SoundTest, MuteAllLeavesTheMusicCapAlone) {
  sound.startGame();
  sound.muteAll();
  sound.unmuteAll();
  EXPECT_EQ(audio.mixerVolume(1), 0);
  EXPECT_EQ(audio.mixerVolume(2), 128);
}

TEST_F(SoundTest, EndGameWithoutStartGameChangesNothingAudible) {
  // Both rounds use the same module and nothing unmutes it, so the unmuted round has to come
  // first.
  for (const bool muted : {false, true}) {
    SCOPED_TRACE(muted ? "muted" : "unmuted");
    if (muted) sound.muteAll();
    const std::vector<int> before = allMixerVolumes();
    sound.endGame();
    EXPECT_EQ(allMixerVolumes(), before);
  }
}

// Each 90 frames are 1500 ms against a tone of 1000 ms. A restart by the second call would show as
// another play event, and a soundtrack that did not loop as an end event.
TEST_F(SoundTest, BackgroundSoundAgainLetsTheSoundtrackRunOn) {
  sound.backgroundSound();
  runFrames(90);  // past the soundtrack's first loop
  sound.backgroundSound();
  runFrames(90);
  EXPECT_EQ(playedChannels(), (std::vector<int>{1}));
  EXPECT_TRUE(soundEvents("end").empty());
  EXPECT_TRUE(audio.isPlaying(1));
}

}  // namespace
