// How many frames of game time a display refresh owes, where the display,
// not the game, calls each frame (a web page): game time follows the wall
// clock in whole frames of 1000/60 ms, whatever the refresh rate, so a
// 120 Hz screen runs a frame every other refresh and a 30 Hz one two a
// refresh. The frames themselves stay the fixed frames of the game, so a run
// ends as it does on the desktop. After a stall (a tab in the background, a
// slow moment) it catches up at most a few frames and lets the rest go, so
// the game never races to make up lost time.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/time/clock.h"

namespace engine {

class FramePacer final {
 public:
  /// At most `maxFrames` frames for one refresh.
  explicit FramePacer(int maxFrames = 8) : maxFrames_(maxFrames) {}

  /// The frames due at wall time `nowMs`: one at the first call, then as many
  /// whole frames as have passed since, at most the bound.
  int due(double nowMs) {
    if (!last_) {
      last_ = nowMs;
      return 1;
    }
    owedMs_ += std::max(0.0, nowMs - *last_);
    last_ = nowMs;
    // A hair of slack: 1000/60 ms read back from a clock is not always a whole frame.
    const double whole = std::floor(owedMs_ / kFrameMs + 1e-6);
    if (whole > maxFrames_) {
      owedMs_ = 0;  // a stall: what is beyond the bound is let go
      return maxFrames_;
    }
    owedMs_ -= whole * kFrameMs;
    return static_cast<int>(whole);
  }

 private:
  int maxFrames_;
  std::optional<double> last_;
  double owedMs_ = 0;
};

}  // namespace engine
