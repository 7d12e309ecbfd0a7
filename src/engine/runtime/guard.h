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

}  // namespace engine
