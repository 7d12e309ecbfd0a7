// Transitions: an object's position, rotation, scale or alpha moved to new
// values over game time, with an easing and a completion. All running
// transitions can be paused and resumed at once (the pistons wait on it).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/display/display_object.h"
#include "engine/time/scopes.h"

namespace engine {

using TransitionId = std::uint64_t;

enum class Easing { Linear, OutSine, InOutSine };

/// Eases a fraction 0..1 of the time into a fraction of the way.
float ease(Easing easing, float t);

struct TransitionDef {
  double timeMs = 500;
  double delayMs = 0;
  Easing easing = Easing::Linear;
  std::optional<float> x, y, rotation, alpha, xScale, yScale;
  /// x, y and rotation are offsets from where the object stands when the
  /// transition starts, not places: an object moved before then moves from there.
  bool relative = false;
  std::function<void()> onComplete;
};

class Transitions final {
 public:
  explicit Transitions(const Scopes& scopes) : scopes_(scopes) {}
  Transitions(const Transitions&) = delete;
  Transitions& operator=(const Transitions&) = delete;

  /// Starts from the object's values when the delay is over.
  TransitionId to(DisplayObject& target, TransitionDef def, Lifetime lifetime = Lifetime::Scene);
  void cancel(TransitionId id);
  /// Pauses every running transition; new ones start running.
  void pauseAll();
  void resumeAll();
  bool isPaused(TransitionId id) const;
  std::size_t count() const { return running_.size(); }

  /// One frame of game time: moves every running transition, ends those due.
  void advance(double frameMs);
  void cancelScope(ScopeId scope);

 private:
  struct Values {
    float x = 0, y = 0, rotation = 0, alpha = 1, xScale = 1, yScale = 1;
  };
  struct Running {
    TransitionId id = 0;
    Handle<DisplayObject> target;
    TransitionDef def;
    ScopeId scope = kRunScope;
    double elapsedMs = 0;
    bool started = false;
    bool paused = false;
    Values from;
  };
  static void apply(Running& r, float fraction);

  const Scopes& scopes_;
  TransitionId nextId_ = 1;
  std::vector<Running> running_;
};

}  // namespace engine
