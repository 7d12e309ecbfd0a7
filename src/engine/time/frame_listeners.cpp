/*
 * Calls its entries in insertion order. Removal only marks an entry and the erasing waits until
 * the loop in run() is over, so indices stay valid while listeners add or remove others.
 */
#include "engine/time/frame_listeners.h"

#include <algorithm>

namespace engine {

ListenerId FrameListeners::add(std::function<void()> listener, Lifetime lifetime) {
  entries_.push_back({nextId_, std::move(listener), scopes_.of(lifetime), false});
  return nextId_++;
}

void FrameListeners::remove(ListenerId id) {
  for (auto& e : entries_) {
    if (e.id == id) e.removed = true;
  }
}

std::size_t FrameListeners::count() const {
  return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.removed; }));
}

void FrameListeners::run() {
  // Listeners added while running start with the next frame.
  const std::size_t n = entries_.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (entries_[i].removed) continue;
    auto listener = entries_[i].listener;  // a copy: the vector may grow meanwhile
    listener();
  }
  // When a listener throws, this is skipped: marked entries then stay until a later run, uncalled
  // and left out of count().
  std::erase_if(entries_, [](const Entry& e) { return e.removed; });
}

void FrameListeners::cancelScope(ScopeId scope) {
  for (auto& e : entries_) {
    if (e.scope == scope) e.removed = true;
  }
}

}  // namespace engine
