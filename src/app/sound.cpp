#include "app/sound.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "engine/audio/audio.h"

namespace vimbrel {

namespace {

constexpr int kMusicChannel = 1;
constexpr int kButtonChannel = 2;
constexpr int kExplosionChannel = 4;
constexpr int kBouncerChannel = 5;
constexpr int kPistonChannel = 6;
constexpr int kAlarmChannel = 7;
// The first man hit plays on 10; each hit that starts while earlier hit cues
// still sound takes the next channel.
constexpr int kHitChannelBase = 9;
constexpr double kAlarmLimitMs = 1400.0;

// Streamed cues are played while read, loaded ones read whole first.
engine::PlayOptions once(bool stream) {
  engine::PlayOptions options;
  options.stream = stream;
  return options;
}

}  // namespace

Sound::Sound(engine::Audio& audio) : audio_(audio), hitCueCounter_(std::make_shared<int>(0)) {}

void Sound::backgroundSound() {
  if (audio_.isPlaying(kMusicChannel)) return;
  engine::PlayOptions options = once(true);
  options.loops = -1;
  audio_.play(kMusicChannel, "sounds/soundtrack.mp3", std::move(options));
}

void Sound::buttonPress() {
  audio_.play(kButtonChannel, "sounds/startgame.mp3", once(true));
}

void Sound::personHit() {
  int& counter = *hitCueCounter_;
  ++counter;
  // Hits beyond the last channel (a pile-up nobody can hear apart) share it.
  const int channel = std::min(kHitChannelBase + counter, engine::Audio::kChannelCount);
  engine::PlayOptions options = once(false);
  options.onComplete = [weakCounter = std::weak_ptr<int>(hitCueCounter_)] {
    if (const auto alive = weakCounter.lock()) *alive = 0;
  };
  audio_.play(channel, "sounds/personHit.mp3", std::move(options));
}

void Sound::explosion() {
  audio_.play(kExplosionChannel, "sounds/explosion.mp3", once(true));
}

void Sound::bounce() {
  audio_.play(kBouncerChannel, "sounds/spring.wav", once(true));
}

void Sound::nudge() {
  // Playful and short, and not the start alarm: nothing has started.
  bounce();
}

void Sound::piston() {
  audio_.play(kPistonChannel, "sounds/piston.wav", once(true));
}

void Sound::startGame() {
  audio_.setMaxVolume(kMusicChannel, 0.0f);
  engine::PlayOptions options = once(true);
  options.limitMs = kAlarmLimitMs;
  audio_.play(kAlarmChannel, "sounds/alarm.wav", std::move(options));
}

void Sound::endGame() {
  audio_.setMaxVolume(kMusicChannel, 1.0f);
}

void Sound::muteAll() {
  audio_.setMasterVolume(0.0f);
}

void Sound::unmuteAll() {
  audio_.setMasterVolume(1.0f);
}

int Sound::hitCueCounter() const {
  return *hitCueCounter_;
}

}  // namespace vimbrel
