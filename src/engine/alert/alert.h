// Alerts: modal alerts with a title, a message and buttons, the way a phone's
// native alert works, but drawn by the engine over the scene so that they
// behave the same in a window, headless and in tests. While an alert shows,
// a dark tint over the whole screen takes every touch: the scene beneath gets
// none. Alerts stack, the newest on top, and only the top one is shown and
// answers; a press closes it and only then calls back with the button's
// 1-based index, so the callback may show another alert.
//
// Alerts are run-wide: a scene change does not close them, as a phone's
// native alert stays over whatever the app does beneath it. Their callers are
// the run-wide services (a store's answer, an ad network's event) as much as
// scenes, and an answer must not be lost because the scene moved on. A
// callback that touches scene objects holds handles, as every run-wide
// callback does. A cancelled alert never calls back.
//
// Every alert shown and every press is written to the trace as type "alert".
// Depends on: display, input, trace, text wrapping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display/geometry.h"

namespace engine {

class Display;
class Input;
class Trace;

using AlertId = std::uint32_t;
inline constexpr AlertId kNoAlert = 0;

/// What an alert says.
struct AlertContent {
  std::string title;
  std::string message;
  std::vector<std::string> buttons;
};

class Alerts final {
 public:
  using Completion = std::function<void(int buttonIndex)>;

  Alerts(Display& display, Input& input, Trace& trace);
  ~Alerts();
  Alerts(const Alerts&) = delete;
  Alerts& operator=(const Alerts&) = delete;

  /// Shows an alert on top of everything; an alert without buttons gets "OK".
  /// A press of a button closes it, then calls onComplete with its 1-based index.
  AlertId show(std::string title, std::string message, std::vector<std::string> buttons,
               Completion onComplete = nullptr);
  /// Closes an alert without calling back; false when it is not showing.
  bool cancel(AlertId id);
  /// Presses a button (1-based) of the alert on top, as a touch on it does;
  /// with no alert or no such button, a diagnostic and false.
  bool pressTop(int buttonIndex);

  bool showing() const { return !entries_.empty(); }
  std::size_t count() const { return entries_.size(); }
  /// The alert on top and what it says; kNoAlert and nullptr when none shows.
  AlertId topId() const;
  const AlertContent* top() const;
  /// Where a button (1-based) of the alert on top is drawn, in content units.
  std::optional<Point> buttonCentre(int buttonIndex) const;

  /// Keeps the alerts above every other group of the stage and the tint over
  /// the whole screen; the engine calls it before touches and before drawing.
  void keepOnTop();

 private:
  struct Entry {
    AlertId id = kNoAlert;
    AlertContent content;
    Completion onComplete;
  };
  class View;

  bool press(AlertId id, int buttonIndex);
  void rebuild();

  Input& input_;
  Trace& trace_;
  std::vector<Entry> entries_;  // the newest last
  AlertId nextId_ = 1;
  std::unique_ptr<View> view_;
};

}  // namespace engine
