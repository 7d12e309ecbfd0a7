// Game time: the frame count times 1000/60 ms, never the wall clock, so the
// same input gives the same run in a window, headless and in tests.
#pragma once

#include <cstdint>

namespace engine {

inline constexpr double kFrameMs = 1000.0 / 60.0;

class Clock final {
 public:
  /// Game time of the current frame in ms.
  double nowMs() const { return static_cast<double>(frame_) * kFrameMs; }
  std::int64_t frame() const { return frame_; }
  void advance() { ++frame_; }

 private:
  std::int64_t frame_ = 0;
};

}  // namespace engine
