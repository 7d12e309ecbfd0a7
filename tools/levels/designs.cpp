/*
 * Loads level design records from one JSON file or a folder of them into a single table, and
 * remembers which file each record came from. Callers look a record up by scene and may change it
 * in place through the non-const lookup. Saving then uses the remembered file names to gather the
 * records that belong together and write them back, so both maps must hold the same keys.
 */
#include "designs.h"

#include <algorithm>
#include <vector>

#include "app/save_table.h"
#include "engine/storage/files.h"
#include "play/level_catalogue.h"

namespace vimbrel::levels {

std::optional<Designs> Designs::load(const std::filesystem::path& source, std::string* error) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  // A path that cannot be examined counts as no folder and goes on to the JSON read as a single
  // file.
  if (std::filesystem::is_directory(source, ec)) {
    for (const auto& entry : std::filesystem::directory_iterator(source, ec)) {
      if (entry.path().extension() == ".json") files.push_back(entry.path());
    }
    // Directory order is unspecified; sorting makes the files load, and errors appear, in the same
    // order each run.
    std::sort(files.begin(), files.end());
    if (files.empty()) {
      *error = "no design files (*.json) in " + source.string();
      return std::nullopt;
    }
  } else {
    files.push_back(source);
  }
  Designs designs;
  for (const auto& file : files) {
    auto table = engine::files::readJson(file, error);
    if (!table) return std::nullopt;
    if (!table->is_object()) {
      *error = file.string() + " is not a level design table (a JSON object of \"levelN\" records)";
      return std::nullopt;
    }
    for (auto& [key, record] : table->items()) {
      if (!record.is_object()) {
        *error = file.string() + ": the design record \"" + key + "\" is not a JSON object";
        return std::nullopt;
      }
      // A key may have one home only, since save writes a record back to a single file.
      if (designs.fileOf_.count(key)) {
        *error = "the design record \"" + key + "\" is in both " + designs.fileOf_[key].string() + " and " +
                 file.string();
        return std::nullopt;
      }
      designs.fileOf_[key] = file;
      designs.table_[key] = std::move(record);
    }
  }
  return designs;
}

const nlohmann::json* Designs::recordOf(int scene) const {
  const std::string key = levelKey(levelInfo(scene).record);
  return table_.contains(key) ? &table_[key] : nullptr;
}

nlohmann::json* Designs::recordOf(int scene) {
  const std::string key = levelKey(levelInfo(scene).record);
  // Indexing a missing key here would insert a null record, hence the test first.
  return table_.contains(key) ? &table_[key] : nullptr;
}

bool Designs::save(int scene, std::string* error) const {
  const std::string key = levelKey(levelInfo(scene).record);
  const auto found = fileOf_.find(key);
  if (found == fileOf_.end()) {
    *error = "there is no design record \"" + key + "\" to save";
    return false;
  }
  // The file is written from this table alone, so its other records must go in too: with level3
  // and level4 in one file, saving either writes both, including unsaved changes to the other.
  nlohmann::json table = nlohmann::json::object();
  for (const auto& [otherKey, file] : fileOf_) {
    if (file == found->second) table[otherKey] = table_[otherKey];
  }
  return writeDesignFile(found->second, table, error);
}

bool writeDesignFile(const std::filesystem::path& file, const nlohmann::json& table, std::string* error) {
  return engine::files::writeJson(file, table, error);
}

}  // namespace vimbrel::levels
