// Input: the finger (the mouse, a script) as touch phases in content units,
// delivered at the start of a frame. A touch goes to the object holding the
// touch focus, else to the topmost visible object under the finger with a
// listener, then the next beneath while listeners return false; screen-wide
// listeners get what no object consumed. A finger is larger than a small
// control: a touch that no object under it consumes goes next to the objects
// with a listener whose drawing lies within the touch margin, the nearest
// first. Taps are delivered besides: to the object that took the touch, and
// counted per object.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "engine/display/display_object.h"
#include "engine/time/clock.h"
#include "engine/time/frame_listeners.h"
#include "engine/time/scopes.h"

namespace engine {

class Display;

class Input final {
 public:
  Input(Display& display, const Clock& clock, const Scopes& scopes);
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  /// Queues a finger event for the next dispatch.
  void push(TouchPhase phase, float x, float y, std::uint32_t id = 1);
  /// Delivers everything queued (step one of a frame).
  void dispatch();

  /// Every later phase of the touch goes to `object` alone; nullptr clears.
  void setFocus(DisplayObject* object, std::uint32_t id = 1);
  /// A widget takes over a touch that began on one of its children: the
  /// holder of the touch gets a cancelled phase, the widget the rest.
  void takeOver(DisplayObject& widget, const TouchEvent& event);

  ListenerId addScreenListener(TouchListener listener, Lifetime lifetime = Lifetime::Scene);
  void removeScreenListener(ListenerId id);

  /// How far beside its drawing, in content units, an object still takes a
  /// touch that nothing drawn under the finger consumed (0, the default: only
  /// on its drawing). Where two such areas overlap the nearer object takes it.
  void setTouchMargin(float units) { touchMargin_ = units; }
  float touchMargin() const { return touchMargin_; }
  /// Whether a touch at `p` counts as on `object`: on its drawing or within
  /// the touch margin of it (for a control's "the finger is still on me").
  bool touches(const DisplayObject& object, Point p) const;

  /// Taps closer together than this count as one multi-tap (default 300 ms).
  void setMultiTapInterval(double ms) { multiTapMs_ = ms; }
  double multiTapInterval() const { return multiTapMs_; }

  /// Leaving a scene: its screen listeners go, and every focus is dropped.
  void cancelScope(ScopeId scope);

 private:
  struct Pending {
    TouchPhase phase;
    float x, y;
    std::uint32_t id;
  };
  struct Finger {
    float xStart = 0, yStart = 0;
    Handle<DisplayObject> focus;
    bool hasFocus = false;
  };
  struct ScreenListener {
    ListenerId id;
    TouchListener listener;
    ScopeId scope;
  };

  bool hasScreenListener(ListenerId id) const;
  void deliverTouch(const Pending& p);
  void deliverTap(float x, float y, const Handle<DisplayObject>& consumer);
  std::vector<Handle<DisplayObject>> hitsAt(Point p, bool taps);
  /// Objects with a touch listener that the point misses but lies within the
  /// margin of, nearest first (topmost first among equals).
  std::vector<Handle<DisplayObject>> nearAt(Point p);

  Display& display_;
  const Clock& clock_;
  const Scopes& scopes_;
  std::deque<Pending> queue_;
  std::map<std::uint32_t, Finger> fingers_;
  std::vector<ScreenListener> screenListeners_;
  ListenerId nextId_ = 1;
  double multiTapMs_ = 300;
  float touchMargin_ = 0;
  double lastTapMs_ = -1e9;
  Point lastTap_;
  int tapCount_ = 0;
  Handle<DisplayObject> lastTapTarget_;  // the object the last tap went to
};

}  // namespace engine
