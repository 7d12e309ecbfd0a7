#include "play/level_design.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>

#include "app/game.h"
#include "engine/runtime/engine.h"
#include "engine/storage/files.h"
#include "engine/storage/json_text.h"
#include "engine/storage/number_text.h"
#include "engine/storage/preference_store.h"
#include "play/piece_kinds.h"

namespace vimbrel {

namespace {

// The file the levels are read from outside editor mode.
std::filesystem::path designFile(Game& game) {
  const auto& folders = game.engine.folders();
  return game.playsShippedDesigns ? folders.resource(kDesignFileName) : folders.document(kDesignFileName);
}

}  // namespace

nlohmann::json loadLevelDesign(Game& game, std::string* error) {
  if (game.givenDesigns) {
    if (game.givenDesigns->is_object()) return *game.givenDesigns;
    *error = "the level design table is not a JSON object";
    return nullptr;
  }
  nlohmann::json table;
  if (game.debug) {
    std::string readError;
    auto stored = game.engine.preferences().get(kDesignPreferenceKey, &readError);
    if (!stored && !readError.empty()) {
      // Starting again from the working file would store it over the designs.
      *error = "the editor's designs cannot be read: " + readError;
      return nullptr;
    }
    if (!stored) {
      // The editor's first run starts from the working file, so a designer
      // edits the levels the game plays.
      auto working = engine::files::readJson(designFile(game), error);
      if (!working || !working->is_object()) {
        if (working) *error = "the level design table is not a JSON object";
        return nullptr;
      }
      game.engine.preferences().set(kDesignPreferenceKey, working->dump());
      game.engine.trace().info(std::string("the editor's designs start from ") + kDesignFileName);
      return *working;
    }
    std::string problem;
    auto parsed = engine::json_text::parse(*stored, engine::json_text::Limits{}, &problem);
    if (!parsed) {
      *error = std::string("the value under \"") + kDesignPreferenceKey + "\" " + problem;
      return nullptr;
    }
    table = std::move(*parsed);
  } else {
    auto read = engine::files::readJson(designFile(game), error);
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
  // Designs handed over in memory are handed over afresh for every entry.
  if (game.givenDesigns) return true;
  if (game.debug) {
    if (game.engine.preferences().set(kDesignPreferenceKey, table.dump())) return true;
    game.tellNothingIsSaved();
    return false;
  }
  // Playing from the shipped file, nothing is written: what the levels
  // write into the table (how many men to choose, none chosen yet) each of
  // them writes again on every entry.
  if (game.playsShippedDesigns) return true;
  std::string error;
  if (engine::files::writeJson(game.engine.folders().document(kDesignFileName), table, &error)) return true;
  game.engine.trace().error("cannot write the level designs: " + error);
  game.tellNothingIsSaved();
  return false;
}

namespace {

// The range of each placement number the build accepts. The shipped levels
// lie well inside; a value outside (a hand-edited or damaged file) is moved
// to the nearest end, so that no piece is degenerate, infinitely far or
// turned by a number the physics cannot hold.
struct NumberRange {
  const char* key;
  double low;
  double high;
};
constexpr double kFarthest = 2000;  // content units; the screen is 480 by 320
constexpr NumberRange kPlacementRanges[] = {
    {"xposition", -kFarthest, kFarthest}, {"yposition", -kFarthest, kFarthest},
    {"xBass", -kFarthest, kFarthest},     {"yBass", -kFarthest, kFarthest},
    {"xBall", -kFarthest, kFarthest},     {"yBall", -kFarthest, kFarthest},
    {"width", 1, kFarthest},              {"height", 1, kFarthest},
    {"rotation", -3600, 3600},            {"swing", -3600, 3600},
    {"power", -1000, 1000},                  {"scale", 0.05, 20},
};
// Any other number (a later build's field): finite and of a size a float holds.
constexpr NumberRange kOtherNumbers = {"", -1e6, 1e6};

bool hasItsRange(std::string_view key) {
  for (const NumberRange& range : kPlacementRanges) {
    if (range.key == key) return true;
  }
  return false;
}

const NumberRange& rangeOf(const char* key) {
  for (const NumberRange& range : kPlacementRanges) {
    if (std::string_view(range.key) == key) return range;
  }
  return kOtherNumbers;
}

const nlohmann::json* placementList(const nlohmann::json& record, std::string_view kind) {
  if (!record.is_object()) return nullptr;
  const auto it = record.find(std::string(kind) + "Int");
  return it != record.end() && it->is_array() ? &*it : nullptr;
}

}  // namespace

int pieceCount(const nlohmann::json& record, std::string_view kind) {
  if (!record.is_object()) return 0;
  const auto it = record.find(std::string(kind) + "Count");
  if (it == record.end() || !it->is_number()) return 0;
  // Compared as a double before any cast: a count beyond the int range (or
  // beyond the list) builds the records that exist, and nothing more.
  const double count = it->get<double>();
  const nlohmann::json* list = placementList(record, kind);
  const double listed = list ? static_cast<double>(list->size()) : 0;
  if (!(count > 0)) return 0;
  return static_cast<int>(std::min(std::floor(count), listed));
}

// Far beyond any count a level holds, and far enough from int's ends that
// a step of one (a man chosen, a man let go) cannot overflow.
constexpr double kWholeNumberLimit = 1e9;

int wholeNumber(const nlohmann::json& value) {
  if (!value.is_number()) return 0;
  const double number = value.get<double>();
  if (std::isnan(number)) return 0;
  return static_cast<int>(std::clamp(std::trunc(number), -kWholeNumberLimit, kWholeNumberLimit));
}

int wholeNumber(const nlohmann::json& record, const char* key) {
  if (!record.is_object()) return 0;
  const auto it = record.find(key);
  return it == record.end() ? 0 : wholeNumber(*it);
}

std::vector<PiecePlace> piecesOf(const nlohmann::json& record) {
  std::vector<PiecePlace> out;
  for (const PieceKind& row : pieceKinds()) {
    const std::string_view kind = row.name;
    for (int i = 1; i <= pieceCount(record, kind); ++i) {
      if (placementRecord(record, kind, i)) out.push_back({std::string(kind), i});
    }
  }
  return out;
}

std::vector<std::string> clampsOf(const nlohmann::json& record, std::size_t most) {
  std::vector<std::string> lines;
  std::size_t more = 0;
  const auto add = [&](std::string line) {
    if (lines.size() < most) {
      lines.push_back(std::move(line));
    } else {
      ++more;
    }
  };
  for (const PieceKind& row : pieceKinds()) {
    const std::string_view kind = row.name;
    const std::string countKey = std::string(kind) + "Count";
    if (!record.is_object() || !record.contains(countKey)) continue;
    const nlohmann::json& count = record[countKey];
    const int built = pieceCount(record, kind);
    if (!count.is_number()) {
      add(countKey + " is not a number: built none");
    } else if (count.get<double>() != built) {
      add(countKey + " " + engine::numberText(count.get<double>()) + ": built " + std::to_string(built) +
          (built > 0 ? ", the records of " + std::string(kind) + "Int" : ""));
    }
    for (int i = 1; i <= built; ++i) {
      const nlohmann::json* placement = placementRecord(record, kind, i);
      if (!placement) {
        add(std::string(kind) + "Int[" + std::to_string(i) + "] is not a record: skipped");
        continue;
      }
      for (const auto& [key, value] : placement->items()) {
        if (!value.is_number() || !hasItsRange(key)) continue;  // a man's order is a whole number
        const double stored = value.get<double>();
        const double held = placementNumber(*placement, key.c_str());
        if (held == stored) continue;
        add(std::string(kind) + "Int[" + std::to_string(i) + "]." + key + " " + engine::numberText(stored) +
            ": held at " + engine::numberText(held));
      }
    }
  }
  if (more > 0) lines.push_back("and " + std::to_string(more) + " more");
  return lines;
}

const nlohmann::json* placementRecord(const nlohmann::json& record, std::string_view kind, int index) {
  const nlohmann::json* list = placementList(record, kind);
  if (!list || index < 1 || static_cast<std::size_t>(index) > list->size()) return nullptr;
  const nlohmann::json& placement = (*list)[static_cast<std::size_t>(index - 1)];
  return placement.is_object() ? &placement : nullptr;
}

nlohmann::json* placementRecord(nlohmann::json& record, std::string_view kind, int index) {
  return const_cast<nlohmann::json*>(placementRecord(std::as_const(record), kind, index));
}

std::span<const PlaceKeys> placeKeys(std::string_view kind) {
  static constexpr PlaceKeys kByPosition[] = {{"xposition", "yposition"}};
  const PieceKind* row = findKind(kind);
  return row ? row->placeKeys : kByPosition;
}

double placementNumber(const nlohmann::json& placement, const char* key, double fallback) {
  // The fallback of an absent number is held in the range too: a piece
  // without a width is built 1 wide, never 0 (a picture with no body).
  const NumberRange& range = rangeOf(key);
  const auto it = placement.is_object() ? placement.find(key) : placement.end();
  const bool stored = placement.is_object() && it != placement.end() && it->is_number();
  return std::clamp(stored ? it->get<double>() : fallback, range.low, range.high);
}

}  // namespace vimbrel
