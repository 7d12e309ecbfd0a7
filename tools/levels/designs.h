// Where the level tool reads its designs from and writes answers back to: a
// design file (a table of design records by "levelN"), or a folder of them,
// one or more records a file, as the designers keep the levels.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace vimbrel::levels {

class Designs final {
 public:
  /// Reads a design file, or every "*.json" of a folder; nullopt, with a
  /// message naming the file and what is wrong, when one cannot be used.
  static std::optional<Designs> load(const std::filesystem::path& source, std::string* error);

  /// The design record shown by level scene `scene` (24 and 25 show each
  /// other's), or nullptr when there is none.
  const nlohmann::json* recordOf(int scene) const;
  nlohmann::json* recordOf(int scene);
  /// The whole table, every record under its key.
  const nlohmann::json& table() const { return table_; }
  /// Writes the file that holds the record of `scene` back, with the
  /// record as it is now.
  bool save(int scene, std::string* error) const;

 private:
  nlohmann::json table_ = nlohmann::json::object();
  std::map<std::string, std::filesystem::path> fileOf_;  // record key -> the file it came from
};

/// Writes a design table as the project keeps design files: two-space
/// indents, keys in order, one trailing newline.
bool writeDesignFile(const std::filesystem::path& file, const nlohmann::json& table, std::string* error);

}  // namespace vimbrel::levels
