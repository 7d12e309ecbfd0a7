// What a touch listener and a tap listener receive, in content units.
#pragma once

#include <cstdint>

#include "engine/display/handle.h"

namespace engine {

class DisplayObject;

enum class TouchPhase { Began, Moved, Ended, Cancelled };

struct TouchEvent {
  TouchPhase phase = TouchPhase::Began;
  float x = 0, y = 0;            // where the finger is now
  float xStart = 0, yStart = 0;  // where this touch began
  std::uint32_t id = 0;          // one id per finger from down to up
  /// The object whose listener is called; reads as gone once a listener
  /// removed it.
  Handle<DisplayObject> target;
};

struct TapEvent {
  float x = 0, y = 0;
  int numTaps = 1;  // taps that came within the multi-tap interval of each other
  Handle<DisplayObject> target;
};

const char* phaseName(TouchPhase phase);

}  // namespace engine
