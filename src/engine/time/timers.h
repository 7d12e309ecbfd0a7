// One-shot timers on game time, fired oldest due first at the start of a frame.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "engine/time/clock.h"
#include "engine/time/scopes.h"

namespace engine {

using TimerId = std::uint64_t;

class Timers final {
 public:
  Timers(const Clock& clock, const Scopes& scopes) : clock_(clock), scopes_(scopes) {}
  Timers(const Timers&) = delete;
  Timers& operator=(const Timers&) = delete;

  /// Calls `action` once, `delayMs` of game time from now (at the earliest the next frame).
  TimerId after(double delayMs, std::function<void()> action, Lifetime lifetime = Lifetime::Scene);
  /// False when the timer had already fired or been cancelled.
  bool cancel(TimerId id);
  bool pending(TimerId id) const;
  std::size_t count() const { return byId_.size(); }

  /// Fires every timer due by now that was started before this frame began.
  void fireDue();
  void cancelScope(ScopeId scope);

 private:
  struct Entry {
    std::function<void()> action;
    ScopeId scope = kRunScope;
    std::int64_t startFrame = 0;
  };
  using Key = std::pair<double, TimerId>;  // due time, then creation order

  const Clock& clock_;
  const Scopes& scopes_;
  TimerId nextId_ = 1;
  std::map<Key, Entry> queue_;
  std::map<TimerId, Key> byId_;
};

}  // namespace engine
