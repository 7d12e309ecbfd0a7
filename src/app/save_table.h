// The progress record (`saveTable`): the progress of the 72 levels, lives,
// hints, the four stage counters, the achievement flags and the three
// switches, stored whole as JSON under the preference key "saveTableFile".
// The field names are the stored format: a record written by one build is
// read by the next, and keys this build does not know survive a round trip.
// Depends on: engine/storage/preference_store, engine/runtime/trace.
#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class PreferenceStore;
class Trace;
}  // namespace engine

namespace vimbrel {

inline constexpr int kLevelCount = 72;
inline constexpr int kStageCount = 4;
inline constexpr int kLevelsPerStage = 18;

/// The preference key of the progress record.
inline constexpr std::string_view kSaveTableKey = "saveTableFile";
/// Where a damaged record is kept aside; later ones get ".2", ".3", ...
inline constexpr std::string_view kDamagedSaveTableKey = "saveTableFile.damaged";

/// The achievement flags in the order of the record. (Game Center reporting
/// has an order of its own, kept by the achievements module.)
inline constexpr std::array<std::string_view, 14> kAchievementNames = {
    "tutorial", "level1",    "level12", "level18", "stage1",  "stage2",  "stage3",
    "stage4",   "gainLives", "watchAd", "share",   "level55", "level65", "level71"};
inline constexpr std::size_t kAchievementCount = kAchievementNames.size();

/// The place of `name` in kAchievementNames; nothing for an unknown name.
constexpr std::optional<std::size_t> achievementIndex(std::string_view name) {
  for (std::size_t i = 0; i < kAchievementCount; ++i) {
    if (kAchievementNames[i] == name) return i;
  }
  return std::nullopt;
}

/// The stage (1..4) of level 1..72.
constexpr int stageOfLevel(int level) {
  return 1 + (level - 1) / kLevelsPerStage;
}
/// The place (1..18) of level 1..72 within its stage.
constexpr int inStageNumber(int level) {
  return level - kLevelsPerStage * (stageOfLevel(level) - 1);
}
/// The record key of a level's entry: "level" and the decimal number.
std::string levelKey(int level);

/// The progress of one level (`level1` ... `level72`).
struct LevelEntry {
  int number = 1;  ///< the in-stage number; never changed
  int toSelect = 1;
  int selected = 0;
  bool unlocked = false;
  int correctSelected = 0;
  std::optional<bool> showMan;  ///< absent means "show"

  bool operator==(const LevelEntry&) const = default;
};

/// The most a counter holds: far above what play or purchases reach, and far
/// enough below the int range that no grant can overflow on the way.
inline constexpr int kMostOfACounter = 1'000'000'000;

/// `lives`, `hints`, `coins`: a record holding `number`.
struct Counter {
  int number = 0;

  /// Every grant (and spend) of a counter: adds `amount` and holds the sum
  /// within 0 and kMostOfACounter, so a stored count is always one the
  /// record's reader takes back.
  void add(long long amount);

  bool operator==(const Counter&) const = default;
};

/// `tips`, `sound`, `ads`: a record holding `bool` (a C++ keyword, hence the
/// member's name). For tips and sound true means off; for ads true means on.
struct Switch {
  bool boolean = true;

  bool operator==(const Switch&) const = default;
};

class SaveTable final {
 public:
  /// The record of a fresh install: levels 1, 2 and 19 open, every stage
  /// counter at 1, 5 lives, hints and coins, every flag false, tips off, sound
  /// off, advertisements on.
  SaveTable();

  int levelNumber = 1;  ///< the level entered last
  Counter lives{5};
  Counter hints{5};
  Counter coins{5};
  Switch tips{true};
  Switch sound{true};
  Switch ads{true};

  /// The entry of level 1..72; std::out_of_range for any other number.
  LevelEntry& level(int level);
  const LevelEntry& level(int level) const;
  /// The counter (`unlocked`) of stage 1..4; std::out_of_range otherwise.
  int& stageUnlocked(int stage);
  int stageUnlocked(int stage) const;
  /// A flag by its name in kAchievementNames; std::out_of_range otherwise.
  bool& achievement(std::string_view name);
  bool achievement(std::string_view name) const;
  /// A flag by its place in kAchievementNames.
  bool& achievementAt(std::size_t index);
  bool achievementAt(std::size_t index) const;

  /// The stored form: every field, plus the keys this build does not know.
  nlohmann::json toJson() const;
  /// Reads a stored record. Missing fields, entries and flags get their
  /// defaults (a record of an earlier build). A field of the wrong type or
  /// out of its range also gets its default, and `notes` gets a line naming it.
  /// Unknown keys are kept for toJson.
  static SaveTable fromJson(const nlohmann::json& record, std::vector<std::string>& notes);

  bool operator==(const SaveTable&) const = default;

 private:
  std::array<LevelEntry, kLevelCount> levels_;
  std::array<int, kStageCount> stages_ = {1, 1, 1, 1};
  std::array<bool, kAchievementCount> achievements_ = {};
  // Keys of a later build: unknown top-level keys as they were, and under a
  // known record's key an object of that record's unknown fields.
  nlohmann::json unknown_ = nlohmann::json::object();
};

/// The texts a game read from the store and wrote to it lately, each with its
/// record. Entering a level reads the record back and stores it again, mostly
/// unchanged from the last time, and working the text out (or the record
/// from it) is most of what an entry costs a level tool playing thousands of
/// attempts. A text always reads as the same record, and a record always
/// writes out as the same text, so a remembered one stands for the work.
class SaveTableTexts final {
 public:
  /// The record a remembered whole text read as; null when none is remembered.
  const SaveTable* recordOf(const std::string& text) const;
  /// The text a remembered record was written out as; null when none is remembered.
  const std::string* textOf(const SaveTable& table) const;
  void rememberRead(const std::string& text, const SaveTable& table);
  void rememberWritten(const SaveTable& table, const std::string& text);

 private:
  // A level's entry goes back and forth between a few records (before and
  // after a play, lives filled up again).
  static constexpr std::size_t kRemembered = 4;
  struct Known {
    std::string text;
    SaveTable table;
  };
  std::deque<Known> read_, written_;  // the latest first
};

/// Start-up, once: when nothing is stored under "saveTableFile" stores the
/// default record; then reads the stored record back (see loadSaveTable) and
/// returns it. When the store cannot be read at all, returns the default
/// record and leaves the store alone.
SaveTable ensureSaveTable(engine::PreferenceStore& store, engine::Trace& trace);

/// Reads the text of a stored record. `problem` is empty when the text is
/// whole; else it says what is wrong ("is not valid JSON (...)", "has fields
/// that cannot be used (...)"), and the record returned holds the usable
/// fields, or is the default record when `usedDefaults` is set.
SaveTable readSaveTable(const std::string& text, std::string* problem, bool* usedDefaults);

/// Reads the stored record; nothing when none is stored or the store cannot be
/// read. A stored value that is not a JSON object, or has fields that cannot
/// be used, is kept aside under the first free damaged key
/// (kDamagedSaveTableKey, then ".2", ...), named in a diagnostic, and
/// replaced in the store by what is returned: the default record, or the
/// usable fields with defaults for the rest. The store is never asked to
/// replace a damaged text that it could not keep aside first; it is then left
/// in place and the diagnostic says so.
/// With `texts`, a text read before as whole is not read again.
std::optional<SaveTable> loadSaveTable(engine::PreferenceStore& store, engine::Trace& trace,
                                       SaveTableTexts* texts = nullptr);

/// Stores the whole record under "saveTableFile"; false when the store failed
/// (the store writes the diagnostic). With `texts`, a record written before
/// is not written out as text again (it is still stored).
bool saveSaveTable(engine::PreferenceStore& store, const SaveTable& table, SaveTableTexts* texts = nullptr);

}  // namespace vimbrel
