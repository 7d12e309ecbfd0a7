// Trace: one JSON object per line of what happened in a run, each with the
// game time `ms` and a `type`. Tests and designers read it instead of pixels.
// Depends on: nlohmann-json.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

class Trace final {
 public:
  Trace();
  ~Trace();
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

  /// Writes every later event to this file too; false when it cannot be opened.
  bool open(const std::string& path);
  /// Keeps every event in memory as well (tests read them back with events()).
  void keepInMemory(bool keep) { keep_ = keep; }
  /// Keeps notes off the console (many headless games at once need not each say the same).
  void quietNotes(bool quiet) { quietNotes_ = quiet; }
  /// Keeps every diagnostic off the console, errors too; they are still
  /// recorded (a fuzzer's own lines stay readable on its console).
  void quietConsole(bool quiet) { quietConsole_ = quiet; }
  /// The game time stamped on each event.
  void setClock(std::function<double()> nowMs) { nowMs_ = std::move(nowMs); }

  /// Records an event of this type; `fields` is a JSON object (or null).
  void write(std::string_view type, nlohmann::json fields = nullptr);
  /// A diagnostic: printed to the console and recorded as type "error".
  void error(const std::string& message);
  /// A note printed to the console only.
  void info(const std::string& message);

  const std::vector<nlohmann::json>& events() const { return events_; }
  /// The events of one type, in order (a convenience for tests).
  std::vector<nlohmann::json> eventsOfType(std::string_view type) const;

 private:
  std::FILE* file_ = nullptr;
  bool keep_ = false;
  bool quietNotes_ = false;
  bool quietConsole_ = false;
  std::vector<nlohmann::json> events_;
  std::function<double()> nowMs_;
};

}  // namespace engine
