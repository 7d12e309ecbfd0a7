// Audio: numbered channels 1..64 that play sound files from the resource
// folder, with loops, a play-time limit, completion callbacks, a maximum
// volume per channel and a master volume.
//
// When a sound ends is decided by game time, not by the mixer's thread: a
// play computes the sound's length from its decoded samples, and update()
// (once per frame) fires the completions that are due. So a run ends the
// same way in a window, headless and in a test, whatever the device does.
// Depends on: SDL2, SDL_mixer (in the .cpp only), the trace, the clock and
// the folders.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Trace;
class Clock;
struct Folders;

/// How one sound is played; a call site says only what differs.
struct PlayOptions {
  /// Extra repeats after the first play; -1 repeats forever.
  int loops = 0;
  /// Stops the sound after this much game time at the latest.
  std::optional<double> limitMs;
  /// Called once, from update(), when the sound ends: by its length, by its
  /// limit, or because another play replaced it on its channel.
  std::function<void()> onComplete;
  /// Read while playing (true) or read whole before playing (false). Both
  /// decode the file whole in this build; see audio.cpp for why.
  bool stream = true;
};

/// The fingerprint of a sound file's bytes that the sounds' index keeps, to
/// tell the file it was made from.
std::string soundFingerprint(std::string_view bytes);

class Audio final {
 public:
  /// The channels are numbered 1 to kChannelCount.
  static constexpr int kChannelCount = 64;

  Audio(Trace& trace, const Clock& clock, const Folders& folders);
  ~Audio();
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  /// Where the sounds go. Every output ends every sound at the same game time.
  enum class Output {
    /// The system's device; when there is none, a diagnostic, and the game
    /// runs the same, silently (as Silent).
    Device,
    /// SDL's dummy driver: the mixer runs and nobody hears it.
    Dummy,
    /// No device and no mixer: lengths come from the sounds' index
    /// (sounds/index.json), and a file it does not know is decoded through
    /// the dummy driver, brought up for it. For runs where nobody listens.
    Silent,
  };

  /// Opens the output. Only one Audio can be open in a process at a time; a
  /// second is refused (false, with a diagnostic).
  bool open(Output output);
  /// Brings a silent output up to the device or the dummy mixer while it
  /// plays, for a window that shows its first frame before it opens its
  /// device (finding none can take a tenth of a second). Sounds keep the
  /// times they had; what started before sounds from its next play. With no
  /// device, a diagnostic, and the output stays silent (false).
  bool bringUp(Output output);
  /// Halts every channel, drops pending completions and shuts the mixer down.
  void close();
  bool isOpen() const;

  /// Plays a file ("sounds/x.wav") on a channel, replacing what plays there.
  /// A file that is missing or cannot be decoded gives one diagnostic per
  /// file, plays nothing, and its completion fires at the next update().
  void play(int channel, std::string_view file, PlayOptions options = {});
  /// Fires, oldest end first, the completions whose end has come by the
  /// clock; called once per frame after the timers.
  void update();
  /// Decodes every sound under the resources' sounds/ and writes the index
  /// that silent runs take their lengths from. False, with `error`, on failure.
  static bool writeSoundIndex(const Folders& folders, Trace& trace, std::string* error);

  /// How long the file plays once, in game time; nothing (after one
  /// diagnostic) when it cannot be played.
  std::optional<double> lengthMs(std::string_view file);
  /// Whether a sound is playing on the channel, by game time.
  bool isPlaying(int channel) const;

  /// Caps what a channel plays at, 0 to 1.
  void setMaxVolume(int channel, float volume);
  float maxVolume(int channel) const;
  /// Scales every channel, 0 to 1, independently of their maximum volumes.
  void setMasterVolume(float volume);
  float masterVolume() const;
  /// What the mixer applies to the channel, 0 to 128: round(128 * max * master).
  int mixerVolume(int channel) const;
  /// Whether the mixer itself still sounds the channel. It runs at the pace
  /// of the device, so it may trail game time; for diagnostics and tests.
  bool mixerSounding(int channel) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace engine
