// Keys: presses of the keyboard (in a window) or of a script's `key` verb,
// as chords such as "g", "ctrl+z" or "ctrl+shift+z", delivered at the start
// of a frame to every key listener in the order they were added, until one
// takes the press.
// Depends on: time (scopes, listener ids).
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/time/frame_listeners.h"
#include "engine/time/scopes.h"

namespace engine {

struct KeyPress {
  std::string key;  // the key's name in lower case: "z", "g", "f5"
  bool ctrl = false;
  bool shift = false;

  /// "ctrl+shift+z" and the like: modifiers first, in that order.
  std::string chord() const;
  /// Reads a chord back ("Ctrl+Z" too); false for an empty key or an unknown modifier.
  static bool parse(const std::string& chord, KeyPress* press);
};

/// Returns true to take the press from the listeners after it.
using KeyListener = std::function<bool(const KeyPress&)>;

class Keys final {
 public:
  explicit Keys(const Scopes& scopes) : scopes_(scopes) {}
  Keys(const Keys&) = delete;
  Keys& operator=(const Keys&) = delete;

  void push(KeyPress press) { queue_.push_back(std::move(press)); }
  /// Delivers every queued press (with the touches, step one of a frame).
  void dispatch();

  ListenerId addListener(KeyListener listener, Lifetime lifetime = Lifetime::Scene);
  void removeListener(ListenerId id);
  /// Leaving a scene: its listeners go.
  void cancelScope(ScopeId scope);

 private:
  struct Listener {
    ListenerId id;
    KeyListener listener;
    ScopeId scope;
  };

  const Scopes& scopes_;
  std::deque<KeyPress> queue_;
  std::vector<Listener> listeners_;
  ListenerId nextId_ = 1;
};

}  // namespace engine
