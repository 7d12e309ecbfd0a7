// The boundary around the game's callbacks (timers, listeners, script verbs,
// services' answers, scene builds): a throw from one becomes one diagnostic,
// and the run goes on with the next callback and the next frame.
// Depends on: nothing.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace engine {

/// Runs `callback`; true when it returned. When it throws, `report` gets
/// "<what> failed: <the exception's message>" and the result is false.
template <class Report, class Callback>
bool guarded(Report&& report, std::string_view what, Callback&& callback) {
  try {
    std::forward<Callback>(callback)();
    return true;
  } catch (const std::exception& e) {
    report(std::string(what) + " failed: " + e.what());
  } catch (...) {
    report(std::string(what) + " failed with an exception that is not a std::exception");
  }
  return false;
}

/// Calls `call(item)` for every item, even when one throws: callbacks that
/// were collected before any was called (completions due in one frame) are
/// otherwise lost with the throw. The first throw is passed on once all are
/// called, for the frame's boundary to report.
template <class Items, class Call>
void callEach(Items& items, Call&& call) {
  std::exception_ptr first;
  for (auto& item : items) {
    try {
      call(item);
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

}  // namespace engine
