// Per-frame listeners: called once every frame after the transitions, in the
// order they were added. One may remove itself or others while they run.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/time/scopes.h"

namespace engine {

using ListenerId = std::uint64_t;

class FrameListeners final {
 public:
  explicit FrameListeners(const Scopes& scopes) : scopes_(scopes) {}
  FrameListeners(const FrameListeners&) = delete;
  FrameListeners& operator=(const FrameListeners&) = delete;

  ListenerId add(std::function<void()> listener, Lifetime lifetime = Lifetime::Scene);
  void remove(ListenerId id);
  std::size_t count() const;

  void run();
  void cancelScope(ScopeId scope);

 private:
  struct Entry {
    ListenerId id = 0;
    std::function<void()> listener;
    ScopeId scope = kRunScope;
    bool removed = false;
  };
  const Scopes& scopes_;
  ListenerId nextId_ = 1;
  std::vector<Entry> entries_;
};

}  // namespace engine
