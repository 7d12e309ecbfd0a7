#include "engine/time/timers.h"

#include <algorithm>
#include <vector>

namespace engine {

namespace {
// Frame times are sums of 16.67 ms; allow for the rounding of the last digit.
constexpr double kDueSlackMs = 1e-6;
}  // namespace

TimerId Timers::after(double delayMs, std::function<void()> action, Lifetime lifetime) {
  const TimerId id = nextId_++;
  const Key key{clock_.nowMs() + std::max(0.0, delayMs), id};
  queue_.emplace(key, Entry{std::move(action), scopes_.of(lifetime), clock_.frame()});
  byId_.emplace(id, key);
  return id;
}

bool Timers::cancel(TimerId id) {
  auto it = byId_.find(id);
  if (it == byId_.end()) return false;
  queue_.erase(it->second);
  byId_.erase(it);
  return true;
}

bool Timers::pending(TimerId id) const { return byId_.count(id) > 0; }

void Timers::fireDue() {
  const double now = clock_.nowMs() + kDueSlackMs;
  const std::int64_t frame = clock_.frame();
  // A timer may start or cancel timers; take the earliest due one each time.
  for (auto it = queue_.begin(); it != queue_.end() && it->first.first <= now;) {
    if (it->second.startFrame >= frame) {
      ++it;  // started during this frame: waits for the next one
      continue;
    }
    auto action = std::move(it->second.action);
    byId_.erase(it->first.second);
    queue_.erase(it);
    if (action) action();
    it = queue_.begin();
  }
}

void Timers::cancelScope(ScopeId scope) {
  std::vector<TimerId> doomed;
  for (const auto& [key, entry] : queue_) {
    if (entry.scope == scope) doomed.push_back(key.second);
  }
  for (TimerId id : doomed) cancel(id);
}

}  // namespace engine
