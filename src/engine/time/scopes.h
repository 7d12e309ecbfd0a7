// Lifetimes of timers, transitions and listeners. Whatever is started while
// a scene is shown belongs to that scene and is cancelled when it is left;
// run-wide things (the sound module's callbacks, the services) say so.
#pragma once

#include <cstdint>

namespace engine {

using ScopeId = std::uint32_t;
inline constexpr ScopeId kRunScope = 0;

enum class Lifetime { Scene, Run };

class Scopes final {
 public:
  ScopeId current() const { return current_; }
  ScopeId of(Lifetime lifetime) const { return lifetime == Lifetime::Run ? kRunScope : current_; }
  /// A fresh scope for the scene being entered.
  ScopeId enterNew() { return current_ = ++last_; }

 private:
  ScopeId current_ = kRunScope;
  ScopeId last_ = kRunScope;
};

}  // namespace engine
