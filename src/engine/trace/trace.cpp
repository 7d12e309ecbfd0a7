/*
 * Builds one JSON object per event and sends it to the open file, to memory, or to both; error()
 * also records through write(), while info() reaches only the console. The file handle is owned
 * here: open() closes the previous one, the destructor the last.
 */
#include "engine/trace/trace.h"

#include <cmath>
#include <iostream>

namespace engine {

Trace::Trace() = default;

Trace::~Trace() {
  if (file_) std::fclose(file_);
}

bool Trace::open(const std::string& path) {
  if (file_) std::fclose(file_);
  file_ = std::fopen(path.c_str(), "w");
  return file_ != nullptr;
}

void Trace::write(std::string_view type, nlohmann::json fields) {
  nlohmann::json event = nlohmann::json::object();
  // Whole milliseconds of game time keep the trace readable; frames are 16.67 ms.
  event["ms"] = nowMs_ ? static_cast<long long>(std::llround(nowMs_())) : 0LL;
  event["type"] = type;
  if (fields.is_object()) {
    // Copied after the stamps, so a field named ms or type replaces the stamped one.
    for (auto& [key, value] : fields.items()) event[key] = std::move(value);
  }
  if (file_) {
    // Invalid UTF-8 is replaced, where the default handler would throw.
    const std::string line = event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::fputs(line.c_str(), file_);
    std::fputc('\n', file_);
    // Flushed per event, so lines already written survive a crash of the program.
    std::fflush(file_);
  }
  if (keep_) events_.push_back(std::move(event));
}

void Trace::error(const std::string& message) {
  if (!quietConsole_) std::cerr << "vimbrel: " << message << '\n';
  write("error", {{"message", message}});
}

void Trace::info(const std::string& message) {
  if (!quietNotes_ && !quietConsole_) std::cerr << "vimbrel: " << message << '\n';
}

std::vector<nlohmann::json> Trace::eventsOfType(std::string_view type) const {
  std::vector<nlohmann::json> out;
  for (const auto& e : events_) {
    if (e.value("type", "") == type) out.push_back(e);
  }
  return out;
}

}  // namespace engine
