#include "engine/input/input.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "engine/display/display.h"

namespace engine {
namespace {

// A touch that ends this close to where it began is a tap; taps this close
// to each other can make a multi-tap.
constexpr float kTapSlop = 10;
constexpr float kMultiTapSlop = 30;

float distance(float ax, float ay, float bx, float by) { return std::hypot(ax - bx, ay - by); }

void collect(DisplayObject& object, Point p, bool taps, std::vector<Handle<DisplayObject>>& out) {
  // Hidden objects take no touches; a nearly transparent one still does.
  if (!object.isVisible() || object.alpha() <= 0 || object.removed()) return;
  const bool listens = taps ? object.hasTapListeners() : object.hasTouchListeners();
  if (object.kind() == DisplayObject::Kind::Group) {
    auto& group = static_cast<Group&>(object);
    if (!group.clipContains(p)) return;  // what the clip hides takes no touches
    const auto children = group.children();  // a copy: listeners are not called yet, but be safe
    for (auto it = children.rbegin(); it != children.rend(); ++it) collect(**it, p, taps, out);
    if (listens && group.hitTest(p)) out.push_back(group.handle());
  } else if (listens && object.hitTest(p)) {
    out.push_back(object.handle());
  }
}

// Listening objects near `p` but not under it, with their distance, topmost first.
void collectNear(DisplayObject& object, Point p, float margin,
                 std::vector<std::pair<float, Handle<DisplayObject>>>& out) {
  if (!object.isVisible() || object.alpha() <= 0 || object.removed()) return;
  if (object.kind() == DisplayObject::Kind::Group) {
    auto& group = static_cast<Group&>(object);
    if (!group.clipContains(p)) return;
    const auto children = group.children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) collectNear(**it, p, margin, out);
    if (!group.hasTouchListeners()) return;
  } else if (!object.hasTouchListeners()) {
    return;
  }
  const float d = object.distanceTo(p);
  if (d > 0 && d <= margin) out.emplace_back(d, object.handle());
}

// Calls each listener of the event's target in order; true once one
// consumes. A listener that removes the object ends the round: the others
// would act on an object that is gone.
template <class Event>
bool callListeners(Event event) {
  DisplayObject* object = event.target.get();
  if (!object) return false;
  auto copy = [object] {  // a listener may add or clear listeners
    if constexpr (std::is_same_v<Event, TouchEvent>) {
      return object->touchListeners();
    } else {
      return object->tapListeners();
    }
  }();
  for (const auto& listener : copy) {
    if (!event.target.alive()) return true;
    if (listener && listener(event)) return true;
  }
  return false;
}

}  // namespace

Input::Input(Display& display, const Clock& clock, const Scopes& scopes)
    : display_(display), clock_(clock), scopes_(scopes) {}

void Input::push(TouchPhase phase, float x, float y, std::uint32_t id) { queue_.push_back({phase, x, y, id}); }

void Input::dispatch() {
  while (!queue_.empty()) {
    const Pending p = queue_.front();
    queue_.pop_front();
    deliverTouch(p);
  }
}

std::vector<Handle<DisplayObject>> Input::hitsAt(Point p, bool taps) {
  std::vector<Handle<DisplayObject>> out;
  collect(display_.stage(), p, taps, out);
  return out;
}

std::vector<Handle<DisplayObject>> Input::nearAt(Point p) {
  std::vector<std::pair<float, Handle<DisplayObject>>> near;
  if (touchMargin_ > 0) collectNear(display_.stage(), p, touchMargin_, near);
  std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Handle<DisplayObject>> out;
  for (auto& entry : near) out.push_back(std::move(entry.second));
  return out;
}

bool Input::touches(const DisplayObject& object, Point p) const {
  if (object.hitTest(p)) return true;
  return touchMargin_ > 0 && object.distanceTo(p) <= touchMargin_;
}

void Input::deliverTouch(const Pending& p) {
  if (p.phase == TouchPhase::Began) fingers_[p.id] = Finger{p.x, p.y, {}, false};
  auto fingerIt = fingers_.find(p.id);
  if (fingerIt == fingers_.end()) return;  // a move or end without a beginning
  const Finger finger = fingerIt->second;

  TouchEvent event{p.phase, p.x, p.y, finger.xStart, finger.yStart, p.id, {}};
  bool consumed = false;
  Handle<DisplayObject> consumer;  // the object that took this phase of the touch
  if (finger.hasFocus) {
    event.target = finger.focus;
    if (finger.focus.alive()) consumer = finger.focus;
    callListeners(event);
    consumed = true;
  } else {
    // What is drawn under the finger first, then what lies within the margin.
    auto offer = [&](const std::vector<Handle<DisplayObject>>& targets) {
      for (const auto& hit : targets) {
        if (!hit.alive()) continue;
        event.target = hit;
        // Focus set by a listener sends the rest of the touch there alone.
        const bool took = callListeners(event);
        if (auto f = fingers_.find(p.id); took || (f != fingers_.end() && f->second.hasFocus)) {
          consumed = true;
          consumer = hit;
          return;
        }
      }
    };
    offer(hitsAt({p.x, p.y}, false));
    if (!consumed) offer(nearAt({p.x, p.y}));
  }
  if (!consumed) {
    event.target.reset();
    // A copy, since a listener may add or remove listeners; one removed
    // meanwhile is not called.
    const auto listeners = screenListeners_;
    for (const auto& l : listeners) {
      if (!hasScreenListener(l.id)) continue;
      if (l.listener && l.listener(event)) break;
    }
  }

  if (p.phase == TouchPhase::Ended || p.phase == TouchPhase::Cancelled) {
    fingers_.erase(p.id);
    if (p.phase == TouchPhase::Ended && distance(p.x, p.y, finger.xStart, finger.yStart) <= kTapSlop) {
      deliverTap(p.x, p.y, consumer);
    }
  }
}

void Input::deliverTap(float x, float y, const Handle<DisplayObject>& consumer) {
  const double now = clock_.nowMs();
  const bool inTime = now - lastTapMs_ <= multiTapMs_ && distance(x, y, lastTap_.x, lastTap_.y) <= kMultiTapSlop;
  // Taps count per object: a tap on one piece and the next on its neighbour
  // are two single taps.
  auto countOn = [&](const DisplayObject* object) {
    return inTime && object == lastTapTarget_.get() ? tapCount_ + 1 : 1;
  };
  lastTapMs_ = now;
  lastTap_ = {x, y};
  // The object that took the touch takes its tap too, or nobody does: what
  // lies beneath a palette or a slider never hears the taps made on them.
  if (DisplayObject* taker = consumer.get()) {
    tapCount_ = countOn(taker);
    lastTapTarget_ = consumer;
    if (taker->hasTapListeners()) callListeners(TapEvent{x, y, tapCount_, consumer});
    return;
  }
  // A touch nobody took: the topmost tap listener under the finger that takes it.
  for (const auto& hit : hitsAt({x, y}, true)) {
    DisplayObject* object = hit.get();
    if (!object) continue;
    const int count = countOn(object);
    if (callListeners(TapEvent{x, y, count, hit})) {
      tapCount_ = count;
      lastTapTarget_ = hit;
      return;
    }
  }
  tapCount_ = 1;
  lastTapTarget_.reset();
}

void Input::setFocus(DisplayObject* object, std::uint32_t id) {
  auto it = fingers_.find(id);
  if (it == fingers_.end()) return;
  it->second.hasFocus = object != nullptr;
  it->second.focus = object ? object->handle() : Handle<DisplayObject>();
}

void Input::takeOver(DisplayObject& widget, const TouchEvent& event) {
  auto it = fingers_.find(event.id);
  if (it == fingers_.end()) return;
  const Handle<DisplayObject> holder = it->second.hasFocus ? it->second.focus : event.target;
  if (holder.alive() && holder.get() != &widget) {
    TouchEvent cancelled = event;
    cancelled.phase = TouchPhase::Cancelled;
    cancelled.target = holder;
    callListeners(cancelled);
  }
  setFocus(&widget, event.id);
}

ListenerId Input::addScreenListener(TouchListener listener, Lifetime lifetime) {
  screenListeners_.push_back({nextId_, std::move(listener), scopes_.of(lifetime)});
  return nextId_++;
}

bool Input::hasScreenListener(ListenerId id) const {
  return std::any_of(screenListeners_.begin(), screenListeners_.end(),
                     [id](const ScreenListener& l) { return l.id == id; });
}

void Input::removeScreenListener(ListenerId id) {
  std::erase_if(screenListeners_, [id](const ScreenListener& l) { return l.id == id; });
}

void Input::cancelScope(ScopeId scope) {
  std::erase_if(screenListeners_, [scope](const ScreenListener& l) { return l.scope == scope; });
  for (auto& [id, finger] : fingers_) {
    finger.hasFocus = false;
    finger.focus.reset();
  }
}

}  // namespace engine
