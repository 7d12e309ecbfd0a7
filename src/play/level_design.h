// The level design table (`levelDesign`): a design record per level under
// "level1" ... "level72", each holding for every piece kind a count
// ("circleCount") and a placement list ("circleInt", first element index 1).
// Outside editor mode it lives in the working file "levelDesignFile.json" of
// the documents folder; in editor mode under the preference key
// "levelDesignFile". Keys this build does not know are kept as they are.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vimbrel {

class Game;

inline constexpr const char* kDesignFileName = "levelDesignFile.json";
inline constexpr const char* kDesignPreferenceKey = "levelDesignFile";

/// Reads the design table from where the current mode keeps it; on failure
/// returns null and says why in `error` (the file or key, and the cause).
nlohmann::json loadLevelDesign(Game& game, std::string* error);
/// Writes the whole table back to where the current mode keeps it.
bool saveLevelDesign(Game& game, const nlohmann::json& table);

/// A kind's piece count; missing or unusable counts as 0, and it is never
/// more than the kind's placement list holds (a count is not to be trusted).
int pieceCount(const nlohmann::json& record, std::string_view kind);
/// The placement record of a kind's piece at 1-based `index`; nullptr when
/// the list has no usable record there.
const nlohmann::json* placementRecord(const nlohmann::json& record, std::string_view kind, int index);
nlohmann::json* placementRecord(nlohmann::json& record, std::string_view kind, int index);
/// A pair of keys of a placement record that hold a point of its piece.
struct PlaceKeys {
  const char* x;
  const char* y;
};
/// Where a kind's placement record says its piece stands (the kind's
/// `placeKeys` in the table of kinds; a name no kind has, by its position).
/// Moving a piece moves every one of these points.
std::span<const PlaceKeys> placeKeys(std::string_view kind);
/// A piece the build pass places: its kind and the 1-based index of its record.
struct PiecePlace {
  std::string kind;
  int index = 0;
};
/// Every piece the build pass places from a design record, in build order
/// (an index without a record is skipped, as the build skips it).
std::vector<PiecePlace> piecesOf(const nlohmann::json& record);
/// A number of a placement record, moved into the range the build accepts
/// for its key; `fallback` (held in that range too) when absent or not a number.
double placementNumber(const nlohmann::json& placement, const char* key, double fallback = 0);
/// What the build changes of a design record to build it: every count it
/// holds to the placement records there are, and every number of a built
/// piece it moves into the key's range, one line each ("circleCount 1e+12:
/// built 3, the records of circleInt"; "circleInt[2].width 0: held at 1").
/// At most `most` lines, the last saying how many more there were; none for
/// a record built as it stands.
std::vector<std::string> clampsOf(const nlohmann::json& record, std::size_t most = 10);
/// A whole number of a record (`selected`, `toSelect`, a man's `order`): 0
/// when absent or not a number, a fraction cut towards zero, and held within
/// a billion either way (casting a number beyond int's range is undefined).
int wholeNumber(const nlohmann::json& value);
int wholeNumber(const nlohmann::json& record, const char* key);

}  // namespace vimbrel
