// The module `sound`: the only place where the game plays sound. Each
// operation plays one cue on its fixed channel or changes a volume; callers
// never pick files, channels or volumes. Loaded once per run: its state and
// its completion callbacks are run-wide, not a scene's.
// Depends on: engine/audio.
#pragma once

#include <memory>

namespace engine {
class Audio;
}

namespace vimbrel {

class Sound final {
 public:
  explicit Sound(engine::Audio& audio);
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;

  /// The soundtrack on the music channel, looping forever; a soundtrack that
  /// already plays goes on undisturbed.
  void backgroundSound();
  /// The button press cue, once.
  void buttonPress();
  /// The man-hit cue, once, on the first hit channel not taken by the hit
  /// cues still sounding since the last one ended.
  void personHit();
  /// The explosion cue, once.
  void explosion();
  /// The bouncer cue, once.
  void bounce();
  /// The piston cue, once.
  void piston();
  /// The nudge of a start pressed too early: the springy bouncer cue, once.
  void nudge();
  /// Silences the music channel (it keeps running) and sounds the start
  /// alarm for at most 1400 ms.
  void startGame();
  /// Lifts the music channel's cap again.
  void endGame();
  /// Master volume 0; the music channel's cap is left as it is.
  void muteAll();
  /// Master volume 1.
  void unmuteAll();

  /// The man-hit cues started since one last ended (for tests).
  int hitCueCounter() const;

 private:
  engine::Audio& audio_;
  // Shared with the man-hit completions, which hold it weakly: a completion
  // that comes after the module is gone finds nothing to reset.
  std::shared_ptr<int> hitCueCounter_;
};

}  // namespace vimbrel
