/*
 * Turns chord text into key presses and back, and feeds queued presses to listeners. dispatch()
 * drains the queue from the front and offers a press to listeners in the order they were added
 * until one returns true. A listener carries an id and a scope, so it can go alone or with its
 * scope.
 */
#include "engine/input/keys.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace engine {
namespace {

std::string lower(std::string s) {
  // std::tolower is undefined for negative values, hence the unsigned char.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

std::string KeyPress::chord() const { return std::string(ctrl ? "ctrl+" : "") + (shift ? "shift+" : "") + key; }

bool KeyPress::parse(const std::string& chord, KeyPress* press) {
  if (chord.empty() || chord.back() == '+') return false;  // a modifier with no key
  KeyPress out;
  std::stringstream parts(lower(chord));
  std::vector<std::string> names;
  // "Ctrl+Shift+Z" gives "ctrl", "shift", "z"; the last name is the key.
  for (std::string part; std::getline(parts, part, '+');) names.push_back(part);
  if (names.empty() || names.back().empty()) return false;
  out.key = names.back();
  names.pop_back();
  for (const std::string& modifier : names) {
    if (modifier == "ctrl") {
      out.ctrl = true;
    } else if (modifier == "shift") {
      out.shift = true;
    } else {
      return false;
    }
  }
  *press = std::move(out);
  return true;
}

void Keys::dispatch() {
  while (!queue_.empty()) {
    const KeyPress press = queue_.front();
    // Popped before the listeners run; a press they push is delivered in this same loop.
    queue_.pop_front();
    const auto listeners = listeners_;  // a listener may add or remove listeners
    for (const Listener& l : listeners) {
      if (l.listener && l.listener(press)) break;
    }
  }
}

ListenerId Keys::addListener(KeyListener listener, Lifetime lifetime) {
  listeners_.push_back({nextId_, std::move(listener), scopes_.of(lifetime)});
  return nextId_++;
}

void Keys::removeListener(ListenerId id) {
  std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
}

void Keys::cancelScope(ScopeId scope) {
  std::erase_if(listeners_, [scope](const Listener& l) { return l.scope == scope; });
}

}  // namespace engine
