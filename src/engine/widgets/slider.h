// Widgets: a horizontal slider. A black track and a yellow handle with a
// black outline; the finger drags the handle, or puts it where the track is
// touched. Its value is a whole number from 0 at the left end of the track
// to 100 at the right end.
// Depends on: display, input, the engine.
#pragma once

#include <functional>
#include <memory>

#include "engine/display/display_object.h"

namespace engine {

class Engine;

/// One report of a slider: Began when the finger comes down, Moved each
/// time the value changes under it, Ended when it lifts (also when the touch
/// is cancelled: the value stays where the finger left it).
struct SliderEvent {
  TouchPhase phase = TouchPhase::Began;
  int value = 0;
};

using SliderListener = std::function<void(const SliderEvent&)>;

struct SliderDef {
  /// The left end of the track and the top of the handle, in the parent's frame.
  float left = 0, top = 0;
  /// The track's length: the handle's centre runs from its left end (0) to
  /// its right end (100); the handle reaches half its size beyond either.
  float width = 100;
  /// The starting value, 0 to 100.
  int value = 0;
  SliderListener listener;
};

/// A handle to a slider: cheap to copy, and every call is a harmless no-op
/// once its group has been removed.
class Slider final {
 public:
  static constexpr int kMin = 0, kMax = 100;
  /// The handle's size: it is also the height of what takes touches.
  static constexpr float kHandleSize = 20;

  /// A new slider in `parent`.
  static Slider create(Engine& engine, Group& parent, const SliderDef& def = {});
  Slider() = default;

  bool alive() const;
  /// The slider's group, placed at (left, top): move it, remove it.
  Group* group() const;
  /// 0 to 100; 0 once the slider is gone.
  int value() const;
  /// Moves the handle to this value (kept within 0..100) without a report.
  void setValue(int value) const;

  struct State;

 private:
  explicit Slider(std::weak_ptr<State> state) : state_(std::move(state)) {}
  std::weak_ptr<State> state_;
};

}  // namespace engine
