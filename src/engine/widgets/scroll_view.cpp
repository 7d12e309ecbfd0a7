#include "engine/widgets/scroll_view.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>

#include "engine/display/display.h"
#include "engine/input/input.h"
#include "engine/runtime/engine.h"

namespace engine {
namespace {

// The feel of the strip, per frame of game time (1/60 s), so that a flick
// coasts the same way in a window, headless and in a test.
constexpr float kFriction = 0.95f;   // coasting keeps this much speed each frame
constexpr float kEdgeBrake = 0.55f;  // ... and this much once past an end
constexpr float kRestSpeed = 0.05f;  // units a frame below which it stops
constexpr float kMaxSpeed = 40;      // units a frame a flick can give at most
constexpr float kSmoothing = 0.6f;   // weight of the newest frame in the finger's speed
constexpr double kSettleMs = 400;    // easing back to an end after a pull past it
// How strongly content pulled past an end resists: a phone's scroll views use 0.55.
constexpr float kElastic = 0.55f;

// How far content pulled `beyond` an end is shown past it: less and less the
// farther it is pulled, never as far as the window is wide.
float resisted(float beyond, float span) {
  return (1 - 1 / (beyond * kElastic / span + 1)) * span;
}

// The pull that shows content `shown` past an end (the inverse of resisted).
float unresisted(float shown, float span) {
  shown = std::min(shown, span * 0.999f);
  return shown / (kElastic * (1 - shown / span));
}

// The right edge of what an object draws, in the frame `toContent` maps it into.
void extendRight(const DisplayObject& object, const Affine& toContent, float& right, bool& found) {
  if (object.kind() == DisplayObject::Kind::Group) {
    for (const auto& child : static_cast<const Group&>(object).children()) {
      extendRight(*child, toContent * child->localTransform(), right, found);
    }
    return;
  }
  const float left = -object.anchorX() * object.width(), top = -object.anchorY() * object.height();
  for (const Point corner :
       {Point{left, top}, Point{left + object.width(), top}, Point{left, top + object.height()},
        Point{left + object.width(), top + object.height()}}) {
    right = found ? std::max(right, toContent.apply(corner).x) : toContent.apply(corner).x;
    found = true;
  }
}

}  // namespace

// The widget itself. Its window's touch listener owns it, so it goes when
// the window is removed; the per-frame listener only looks at it.
struct ScrollView::State {
  enum class Motion { Resting, Dragging, Coasting, Easing };

  State(Engine& e, const ScrollViewDef& d) : engine(e), def(d) {}
  ~State() { engine.frameListeners().remove(ticker); }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  Engine& engine;
  ScrollViewDef def;
  Handle<Group> window, content;
  ListenerId ticker = 0;
  Motion motion = Motion::Resting;

  // The drag, in the window's frame: content offset = drag origin + finger travel.
  std::uint32_t touchId = 0;
  float dragFrom = 0;    // the offset, as an unresisted pull, when the drag began
  float fingerFrom = 0;  // the finger's x that the travel is counted from
  float finger = 0;      // the finger's x now
  float sampled = 0;     // the finger's x at the last frame
  float velocity = 0;    // units a frame, the finger's while dragging, the content's after

  // Easing to a place (after a pull past an end, or asked for).
  float easeFrom = 0, easeTarget = 0;
  double easeElapsed = 0, easeMs = 0;

  // The content's x in the window: 0 at the start, negative once scrolled.
  float offset() const {
    const Group* c = content.get();
    return c ? c->x() : 0;
  }
  void place(float x) const {
    if (Group* c = content.get()) c->setX(x);
  }
  // The lowest offset in bounds (the highest is 0).
  float lowest() const {
    const Group* c = content.get();
    if (!c) return 0;
    float right = 0;
    bool found = false;
    for (const auto& child : c->children())
      extendRight(*child, child->localTransform(), right, found);
    if (!found) return 0;
    return std::min(0.0f, def.width - (right + def.marginAfter));
  }
  Point inWindow(float x, float y) const {
    const Group* w = window.get();
    const std::optional<Affine> fromWorld = w ? w->worldTransform().inverse() : std::nullopt;
    return fromWorld ? fromWorld->apply({x, y}) : Point{x, y};
  }

  // Where content pulled to `pull` shows, with the resistance past the ends.
  float shown(float pull, float low) const {
    if (pull > 0) return resisted(pull, def.width);
    if (pull < low) return low - resisted(low - pull, def.width);
    return pull;
  }
  float pullFor(float shownAt, float low) const {
    if (shownAt > 0) return unresisted(shownAt, def.width);
    if (shownAt < low) return low - unresisted(low - shownAt, def.width);
    return shownAt;
  }

  void startDrag(std::uint32_t id, float from, float now) {
    motion = Motion::Dragging;
    touchId = id;
    dragFrom = pullFor(offset(), lowest());
    fingerFrom = sampled = from;
    velocity = 0;
    follow(now);
  }
  void follow(float x) {
    finger = x;
    place(shown(dragFrom + (finger - fingerFrom), lowest()));
  }
  void sample() {
    velocity = kSmoothing * (finger - sampled) + (1 - kSmoothing) * velocity;
    sampled = finger;
  }
  void release() {
    // Movement since the last frame counts too: a flick often ends in the
    // same frame as its last move.
    if (finger != sampled) sample();
    const float low = lowest(), at = offset();
    if (at > 0 || at < low) {
      easeTo(std::clamp(at, low, 0.0f), kSettleMs);
    } else if (low < 0 && std::abs(velocity) > kRestSpeed) {
      velocity = std::clamp(velocity, -kMaxSpeed, kMaxSpeed);
      motion = Motion::Coasting;
    } else {
      motion = Motion::Resting;
    }
  }
  void easeTo(float target, double ms) {
    easeFrom = offset();
    easeTarget = target;
    easeElapsed = 0;
    easeMs = ms;
    motion = Motion::Easing;
  }

  void tick() {
    switch (motion) {
      case Motion::Resting:
        break;
      case Motion::Dragging:
        sample();
        break;
      case Motion::Coasting:
        coast();
        break;
      case Motion::Easing: {
        easeElapsed += kFrameMs;
        const float t = static_cast<float>(std::min(1.0, easeElapsed / easeMs));
        place(easeFrom + (easeTarget - easeFrom) * ease(Easing::OutSine, t));
        if (t >= 1) motion = Motion::Resting;
        break;
      }
    }
  }
  void coast() {
    const float low = lowest();
    float at = offset();
    // Past an end the content brakes hard, then eases back: a soft stop.
    velocity *= at > 0 || at < low ? kEdgeBrake : kFriction;
    at += velocity;
    place(at);
    if (std::abs(velocity) >= kRestSpeed) return;
    if (at > 0 || at < low) {
      easeTo(std::clamp(at, low, 0.0f), kSettleMs);
    } else {
      motion = Motion::Resting;
    }
  }

  bool onTouch(const TouchEvent& e) {
    Group* w = window.get();
    if (!w) return false;
    const float x = inWindow(e.x, e.y).x;
    switch (e.phase) {
      case TouchPhase::Began:
        // A second finger does not steal the strip from the first.
        if (motion != Motion::Dragging) {
          engine.input().setFocus(w, e.id);
          startDrag(e.id, x, x);  // a touch catches coasting content
        }
        return true;
      case TouchPhase::Moved:
        if (motion == Motion::Dragging) {
          if (e.id == touchId) follow(x);
        } else if (std::abs(e.x - e.xStart) > def.handOverDistance &&
                   w->clipContains({e.xStart, e.yStart})) {
          // A touch that began on a child which did not keep it (no focus)
          // and slid onto the strip's empty space: the strip takes it.
          engine.input().takeOver(*w, e);
          startDrag(e.id, inWindow(e.xStart, e.yStart).x, x);
        }
        return true;
      case TouchPhase::Ended:
      case TouchPhase::Cancelled:
        if (motion == Motion::Dragging && e.id == touchId) release();
        return true;
    }
    return true;
  }
};

ScrollView ScrollView::create(Engine& engine, Group& parent, const ScrollViewDef& def) {
  assert(def.width > 0 && def.height > 0 && def.marginAfter >= 0 && def.handOverDistance >= 0);
  auto state = std::make_shared<State>(engine, def);
  Display& display = engine.display();
  Group& window = display.newGroup(&parent);
  window.setPosition(def.left, def.top);
  window.setClip(ClipRect{0, 0, def.width, def.height});
  // Empty space inside the window takes touches too; the rectangle draws nothing.
  Rect& area = display.newRect(window, def.width / 2, def.height / 2, def.width, def.height);
  area.setFillColor({0, 0, 0, 0});
  Group& content = display.newGroup(&window);
  state->window = window.groupHandle();
  state->content = content.groupHandle();

  std::weak_ptr<State> weak = state;
  state->ticker = engine.frameListeners().add([weak] {
    if (auto s = weak.lock()) s->tick();
  });
  window.addTouchListener([state](const TouchEvent& e) { return state->onTouch(e); });
  return ScrollView(weak);
}

bool ScrollView::alive() const {
  auto s = state_.lock();
  return s && s->window.alive();
}

Group* ScrollView::window() const {
  auto s = state_.lock();
  return s ? s->window.get() : nullptr;
}

Group* ScrollView::content() const {
  auto s = state_.lock();
  return s ? s->content.get() : nullptr;
}

float ScrollView::scrollX() const {
  auto s = state_.lock();
  return s ? -s->offset() : 0;
}

float ScrollView::maxScrollX() const {
  auto s = state_.lock();
  return s ? -s->lowest() : 0;
}

void ScrollView::setScrollX(float x) const {
  auto s = state_.lock();
  if (!s) return;
  s->place(-std::clamp(x, 0.0f, -s->lowest()));
  s->motion = State::Motion::Resting;
}

void ScrollView::scrollToX(float x, double timeMs) const {
  auto s = state_.lock();
  if (!s) return;
  if (timeMs <= 0) return setScrollX(x);
  s->easeTo(-std::clamp(x, 0.0f, -s->lowest()), timeMs);
}

bool ScrollView::moving() const {
  auto s = state_.lock();
  return s && s->window.alive() && s->motion != State::Motion::Resting;
}

bool ScrollView::takesOver(const TouchEvent& event, HandOver when) const {
  auto s = state_.lock();
  Group* w = s ? s->window.get() : nullptr;
  if (!w || s->motion == State::Motion::Dragging) return false;
  bool take = false;
  if (event.phase == TouchPhase::Began) {
    take = s->motion == State::Motion::Coasting;
  } else if (event.phase == TouchPhase::Moved) {
    const float dx = std::abs(event.x - event.xStart), dy = std::abs(event.y - event.yStart);
    take = (when == HandOver::Sideways ? dx : std::max(dx, dy)) > s->def.handOverDistance;
  }
  if (!take) return false;
  if (event.phase == TouchPhase::Began) {
    // Only catching the content: the child has seen nothing of this touch.
    s->engine.input().setFocus(w, event.id);
  } else {
    s->engine.input().takeOver(*w, event);
  }
  // The content catches up with the finger's whole travel since the touch began.
  s->startDrag(event.id, s->inWindow(event.xStart, event.yStart).x,
               s->inWindow(event.x, event.y).x);
  return true;
}

}  // namespace engine
