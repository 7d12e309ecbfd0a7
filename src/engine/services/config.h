// The configuration of the outside services (identifiers, links), read from
// "config.json" in the resource folder. Values are settings, never literals
// in code, and none is ever logged.
#pragma once

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace engine {

class Trace;

class Config final {
 public:
  /// Reads the file; a missing or broken file is a diagnostic and an empty configuration.
  void load(const std::filesystem::path& file, Trace& trace);
  /// A text setting by key ("analyticsTrackingId"), empty when absent; a
  /// dotted key reaches inside objects ("revmobIds.iPhone OS").
  std::string text(const std::string& key) const;
  const nlohmann::json& all() const { return values_; }

 private:
  nlohmann::json values_ = nlohmann::json::object();
};

}  // namespace engine
