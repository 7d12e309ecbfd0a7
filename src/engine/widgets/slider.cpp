#include "engine/widgets/slider.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>

#include "engine/display/display.h"
#include "engine/input/input.h"
#include "engine/runtime/engine.h"

namespace engine {
namespace {

// A track in the theme's ink, a handle in its panel colour with a 3-unit
// outline in the ink.
constexpr float kTrackThickness = 4;
constexpr float kOutline = 3;

}  // namespace

// The widget itself, owned by its group's touch listener.
struct Slider::State {
  State(Engine& e, const SliderDef& d)
      : engine(e), def(d), value(std::clamp(d.value, kMin, kMax)) {}

  Engine& engine;
  SliderDef def;
  int value = 0;
  Handle<Group> group;
  Handle<Rect> handle;
  bool held = false;
  std::uint32_t touchId = 0;
  float grab = 0;  // where on the handle the finger took it, so it does not jump

  float handleX(int v) const { return def.width * static_cast<float>(v - kMin) / (kMax - kMin); }
  int valueAt(float x) const {
    const float fraction = def.width > 0 ? std::clamp(x / def.width, 0.0f, 1.0f) : 0;
    return kMin + static_cast<int>(std::lround(fraction * (kMax - kMin)));
  }
  void show(int v) {
    value = std::clamp(v, kMin, kMax);
    if (Rect* h = handle.get()) h->setX(handleX(value));
  }
  void report(TouchPhase phase) const {
    if (def.listener) def.listener(SliderEvent{phase, value});
  }

  bool onTouch(const TouchEvent& e) {
    Group* g = group.get();
    const std::optional<Affine> fromWorld = g ? g->worldTransform().inverse() : std::nullopt;
    if (!fromWorld) return false;  // gone, or scaled to nothing
    const float x = fromWorld->apply({e.x, e.y}).x;
    switch (e.phase) {
      case TouchPhase::Began: {
        if (held) return true;  // one finger at a time
        held = true;
        touchId = e.id;
        engine.input().setFocus(g, e.id);
        // On the handle the finger takes it where it is; on the track the
        // handle comes to the finger.
        const float offHandle = x - handleX(value);
        grab = std::abs(offHandle) <= kHandleSize / 2 ? offHandle : 0;
        show(valueAt(x - grab));
        report(TouchPhase::Began);
        return true;
      }
      case TouchPhase::Moved:
        if (held && e.id == touchId) {
          const int now = valueAt(x - grab);
          if (now != value) {
            show(now);
            report(TouchPhase::Moved);
          }
        }
        return true;
      case TouchPhase::Ended:
      case TouchPhase::Cancelled:
        if (held && e.id == touchId) {
          held = false;
          report(TouchPhase::Ended);
        }
        return true;
    }
    return true;
  }
};

Slider Slider::create(Engine& engine, Group& parent, const SliderDef& def) {
  assert(def.width > 0);
  auto state = std::make_shared<State>(engine, def);
  Display& display = engine.display();
  const Theme& theme = display.theme();
  Group& group = display.newGroup(&parent);
  group.setPosition(def.left, def.top);
  const float middle = kHandleSize / 2;
  // The whole length the handle covers takes touches; this rectangle draws nothing.
  Rect& area = display.newRect(group, def.width / 2, middle, def.width + kHandleSize, kHandleSize);
  area.setFillColor({0, 0, 0, 0});
  Rect& track = display.newRect(group, def.width / 2, middle, def.width, kTrackThickness);
  track.setFillColor(theme.ink);
  // Inset by half the outline, which is drawn centred on the edge, so that
  // the handle with its outline is kHandleSize across.
  Rect& handle = display.newRect(group, 0, middle, kHandleSize - kOutline, kHandleSize - kOutline);
  handle.setFillColor(theme.panel);
  handle.setStroke(theme.ink, kOutline);
  state->group = group.groupHandle();
  state->handle = handle.rectHandle();
  state->show(state->value);
  group.addTouchListener([state](const TouchEvent& e) { return state->onTouch(e); });
  return Slider(state);
}

bool Slider::alive() const {
  auto s = state_.lock();
  return s && s->group.alive();
}

Group* Slider::group() const {
  auto s = state_.lock();
  return s ? s->group.get() : nullptr;
}

int Slider::value() const {
  auto s = state_.lock();
  return s && s->group.alive() ? s->value : 0;
}

void Slider::setValue(int value) const {
  if (auto s = state_.lock()) s->show(value);
}

}  // namespace engine
