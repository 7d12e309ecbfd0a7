/*
 * Holds the settings as one JSON object, which load() replaces whole and text() walks by dotted
 * key. A failure in load() leaves the object empty, and a failed lookup in text() gives an empty
 * string.
 */
#include "engine/services/config.h"

#include "engine/storage/files.h"
#include "engine/trace/trace.h"

namespace engine {

void Config::load(const std::filesystem::path& file, Trace& trace) {
  // Emptied first, so that a failed second load does not leave the earlier values standing.
  values_ = nlohmann::json::object();
  std::string error;
  auto parsed = files::readJson(file, &error);
  if (!parsed) {
    trace.error("cannot read the configuration: " + error);
    return;
  }
  if (!parsed->is_object()) {
    trace.error("the configuration " + file.filename().string() + " is not a JSON object");
    return;
  }
  values_ = std::move(*parsed);
}

std::string Config::text(const std::string& key) const {
  const nlohmann::json* node = &values_;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = key.find('.', start);
    // "revmobIds.iPhone OS" gives "revmobIds" on the first pass and, with no dot left, "iPhone OS"
    // on the second.
    const std::string part = key.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    if (!node->is_object() || !node->contains(part)) return {};
    node = &(*node)[part];
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return node->is_string() ? node->get<std::string>() : std::string();
}

}  // namespace engine
