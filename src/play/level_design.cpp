#include "play/level_design.h"

#include <algorithm>

#include "app/game.h"
#include "engine/storage/files.h"

namespace vimbrel {

nlohmann::json loadLevelDesign(Game& game, std::string* error) {
  nlohmann::json table;
  if (game.debug) {
    auto stored = game.engine.preferences().get(kDesignPreferenceKey);
    if (!stored) {
      // The editor's first run starts from the working file, so a designer
      // edits the levels the game plays.
      auto working = engine::files::readJson(game.engine.folders().document(kDesignFileName), error);
      if (!working || !working->is_object()) {
        if (working) *error = "the level design table is not a JSON object";
        return nullptr;
      }
      game.engine.preferences().set(kDesignPreferenceKey, working->dump());
      game.engine.trace().info(std::string("the editor's designs start from ") + kDesignFileName);
      return *working;
    }
    table = nlohmann::json::parse(*stored, nullptr, false);
    if (table.is_discarded()) {
      *error = std::string("the value under \"") + kDesignPreferenceKey + "\" is not JSON";
      return nullptr;
    }
  } else {
    auto read = engine::files::readJson(game.engine.folders().document(kDesignFileName), error);
    if (!read) return nullptr;
    table = std::move(*read);
  }
  if (!table.is_object()) {
    *error = "the level design table is not a JSON object";
    return nullptr;
  }
  return table;
}

bool saveLevelDesign(Game& game, const nlohmann::json& table) {
  if (game.debug) return game.engine.preferences().set(kDesignPreferenceKey, table.dump());
  std::string error;
  if (engine::files::writeJson(game.engine.folders().document(kDesignFileName), table, &error)) return true;
  game.engine.trace().error("cannot write the level designs: " + error);
  return false;
}

int pieceCount(const nlohmann::json& record, std::string_view kind) {
  const std::string key = std::string(kind) + "Count";
  if (!record.is_object() || !record.contains(key) || !record[key].is_number()) return 0;
  const auto list = record.find(std::string(kind) + "Int");
  const double held = list != record.end() && list->is_array() ? static_cast<double>(list->size()) : 0;
  const double count = std::min(record[key].get<double>(), held);  // also keeps the cast below in range
  return count > 0 ? static_cast<int>(count) : 0;
}

const nlohmann::json* placementRecord(const nlohmann::json& record, std::string_view kind, int index) {
  const std::string key = std::string(kind) + "Int";
  if (!record.is_object() || !record.contains(key)) return nullptr;
  const nlohmann::json& list = record[key];
  if (!list.is_array() || index < 1 || static_cast<std::size_t>(index) > list.size()) return nullptr;
  const nlohmann::json& placement = list[static_cast<std::size_t>(index - 1)];
  return placement.is_object() ? &placement : nullptr;
}

double placementNumber(const nlohmann::json& placement, const char* key, double fallback) {
  if (!placement.is_object() || !placement.contains(key)) return fallback;
  const auto& value = placement[key];
  if (value.is_number()) return value.get<double>();
  return fallback;
}

}  // namespace vimbrel
