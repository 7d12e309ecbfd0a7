/*
 * Moves display objects towards target values, one step per advance(). to() only queues an entry
 * holding a handle to the object; advance() adds the frame time, captures the start values once
 * the delay is over, and lets apply() ease and set the result. A finished entry has its handle
 * reset, so one sweep removes it together with those whose object is gone.
 */
#include "engine/time/transitions.h"

#include <algorithm>
#include <cmath>

#include "engine/trace/guard.h"

namespace engine {

float ease(Easing easing, float t) {
  constexpr float kHalfPi = 1.57079632679f;
  t = std::clamp(t, 0.0f, 1.0f);
  switch (easing) {
    case Easing::Linear: return t;
    case Easing::OutSine: return std::sin(t * kHalfPi);
    case Easing::InOutSine: return 0.5f * (1 - std::cos(t * 2 * kHalfPi));
  }
  return t;
}

TransitionId Transitions::to(DisplayObject& target, TransitionDef def, Lifetime lifetime) {
  Running r;
  r.id = nextId_++;
  r.target = target.handle();
  r.def = std::move(def);
  r.scope = scopes_.of(lifetime);
  running_.push_back(std::move(r));
  return running_.back().id;
}

void Transitions::cancel(TransitionId id) {
  std::erase_if(running_, [id](const Running& r) { return r.id == id; });
}

void Transitions::pauseAll() {
  for (auto& r : running_) r.paused = true;
}

void Transitions::resumeAll() {
  for (auto& r : running_) r.paused = false;
}

bool Transitions::isPaused(TransitionId id) const {
  for (const auto& r : running_) {
    if (r.id == id) return r.paused;
  }
  return false;
}

void Transitions::apply(Running& r, float fraction) {
  DisplayObject* o = r.target.get();
  if (!o) return;
  const float k = ease(r.def.easing, fraction);
  // At the end the target itself: a + (b - a) * 1 is not always b in floats.
  auto lerp = [k](float a, std::optional<float> b) { return !b ? a : k >= 1 ? *b : a + (*b - a) * k; };
  if (r.def.x || r.def.y) o->setPosition(lerp(r.from.x, r.def.x), lerp(r.from.y, r.def.y));
  if (r.def.rotation) o->setRotation(lerp(r.from.rotation, r.def.rotation));
  if (r.def.xScale || r.def.yScale) o->setScale(lerp(r.from.xScale, r.def.xScale), lerp(r.from.yScale, r.def.yScale));
  if (r.def.alpha) o->setAlpha(lerp(r.from.alpha, r.def.alpha));
}

void Transitions::advance(double frameMs) {
  std::vector<std::function<void()>> completions;
  for (auto& r : running_) {
    if (r.paused) continue;
    DisplayObject* o = r.target.get();
    if (!o) continue;
    r.elapsedMs += frameMs;
    if (r.elapsedMs < r.def.delayMs) continue;
    if (!r.started) {
      r.started = true;
      r.from = {o->x(), o->y(), o->rotation(), o->alpha(), o->xScale(), o->yScale()};
      if (r.def.relative) {
        // Offsets become places once, at the start: x = 10 on an object at 100 gives 110. Scale
        // and alpha stay absolute.
        if (r.def.x) r.def.x = r.from.x + *r.def.x;
        if (r.def.y) r.def.y = r.from.y + *r.def.y;
        if (r.def.rotation) r.def.rotation = r.from.rotation + *r.def.rotation;
      }
    }
    // The delay counts in elapsedMs: with delayMs 100 and timeMs 500, 350 ms elapsed gives t =
    // 0.5. A time of zero or less finishes at once, without a division.
    const double t = r.def.timeMs <= 0 ? 1.0 : (r.elapsedMs - r.def.delayMs) / r.def.timeMs;
    apply(r, static_cast<float>(std::min(1.0, t)));
    // The slack absorbs rounding in the summed frame times, which could otherwise cost one more
    // frame.
    if (t >= 1.0 - 1e-9) {
      if (r.def.onComplete) completions.push_back(std::move(r.def.onComplete));
      r.def.onComplete = nullptr;
      r.target.reset();  // marks it finished
    }
  }
  // Finished ones and those whose object is gone leave without a completion call.
  std::erase_if(running_, [](const Running& r) { return !r.target.alive(); });
  // A completion may call to(), which can reallocate running_, so none is called inside the loop
  // above.
  callEach(completions, [](std::function<void()>& done) { done(); });
}

void Transitions::cancelScope(ScopeId scope) {
  std::erase_if(running_, [scope](const Running& r) { return r.scope == scope; });
}

}  // namespace engine
