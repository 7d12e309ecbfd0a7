#include "app/save_table.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <thread>
#include <unordered_set>
#include <utility>

#include "engine/runtime/stop_signal.h"
#include "engine/storage/json_text.h"
#include "engine/storage/preference_store.h"
#include "engine/trace/trace.h"

namespace vimbrel {
namespace {

using nlohmann::json;

// How many men each level asks for until its scene is first entered.
constexpr std::array<int, kLevelCount> kDefaultToSelect = {
    1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 4,  // stage 1
    1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4,  // stage 2
    1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 4, 4, 4, 5,  // stage 3
    4, 4, 5, 2, 1, 2, 2, 3, 4, 3, 2, 4, 3, 4, 2, 5, 4, 3,  // stage 4
};

// A record of this build is about 10 KB; the room above is for a later
// build's keys. Anything longer or deeper is damage.
constexpr engine::json_text::Limits kRecordLimits{.maxBytes = 1024 * 1024, .maxDepth = 32};

// No level asks for more men than this.
constexpr int kMostMen = 5;

constexpr std::array<std::string_view, 6> kLevelFields = {"number",   "toSelect",        "selected",
                                                          "unlocked", "correctSelected", "showMan"};

std::array<LevelEntry, kLevelCount> defaultLevels() {
  std::array<LevelEntry, kLevelCount> levels = {};
  for (int n = 1; n <= kLevelCount; ++n) {
    LevelEntry& entry = levels[static_cast<std::size_t>(n - 1)];
    entry.number = inStageNumber(n);
    entry.toSelect = kDefaultToSelect[static_cast<std::size_t>(n - 1)];
    entry.unlocked = n == 1 || n == 2 || n == 19;
  }
  return levels;
}

std::string stageKey(int stage) {
  return "stage" + std::to_string(stage);
}

std::size_t levelIndex(int level) {
  if (level < 1 || level > kLevelCount) {
    throw std::out_of_range("no level " + std::to_string(level) + " in the progress record");
  }
  return static_cast<std::size_t>(level - 1);
}

std::size_t stageIndex(int stage) {
  if (stage < 1 || stage > kStageCount) {
    throw std::out_of_range("no stage " + std::to_string(stage) + " in the progress record");
  }
  return static_cast<std::size_t>(stage - 1);
}

std::size_t flagIndex(std::string_view name) {
  const std::optional<std::size_t> index = achievementIndex(name);
  if (!index) throw std::out_of_range("no achievement \"" + std::string(name) + "\"");
  return *index;
}

std::string fieldPath(const std::string& path, std::string_view field) {
  return path.empty() ? std::string(field) : path + "." + std::string(field);
}

// "an array", "a string", "null": how a stored value's type reads in a message.
std::string aTypeName(const json& value) {
  const std::string name = value.type_name();
  if (value.is_null()) return name;
  return (name == "array" || name == "object" ? "an " : "a ") + name;
}

const std::unordered_set<std::string>& knownTopKeys() {
  static const std::unordered_set<std::string> keys = [] {
    std::unordered_set<std::string> out = {"levelNumber",  "lives", "hints", "coins",
                                           "achievements", "tips",  "sound", "ads"};
    for (int n = 1; n <= kLevelCount; ++n) out.insert(levelKey(n));
    for (int s = 1; s <= kStageCount; ++s) out.insert(stageKey(s));
    return out;
  }();
  return keys;
}

// Stored numbers may come back as floats from another JSON writer; a whole
// float is accepted as the integer it is.
std::optional<long long> wholeNumber(const json& value) {
  if (value.is_number_unsigned()) {
    const auto u = value.get<unsigned long long>();
    if (u > static_cast<unsigned long long>(LLONG_MAX)) return std::nullopt;
    return static_cast<long long>(u);
  }
  if (value.is_number_integer()) return value.get<long long>();
  if (value.is_number_float()) {
    const double d = value.get<double>();
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15) {
      return static_cast<long long>(d);
    }
  }
  return std::nullopt;
}

// A whole number above `limit`, however large (beyond what wholeNumber reads).
bool isWholeAbove(const json& value, long long limit) {
  if (value.is_number_unsigned()) return value.get<unsigned long long>() > static_cast<unsigned long long>(limit);
  if (value.is_number_integer()) return value.get<long long>() > limit;
  if (!value.is_number_float()) return false;
  const double d = value.get<double>();
  return std::isfinite(d) && d == std::trunc(d) && d > static_cast<double>(limit);
}

// Reads the fields of a stored record into the typed one, noting every value
// that cannot be used. Notes name the field and its type, never the content
// of a stored string.
class RecordReader final {
 public:
  explicit RecordReader(std::vector<std::string>& notes) : notes_(notes) {}
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;

  // The record under `key`, or null when it is missing (defaults, silently:
  // an earlier build) or not an object (defaults, with a note).
  const json* record(const json& parent, const std::string& key) {
    const auto it = parent.find(key);
    if (it == parent.end()) return nullptr;
    if (!it->is_object()) {
      note(key, "a record", *it, "its defaults");
      return nullptr;
    }
    return &*it;
  }

  void readInt(const json& record, const std::string& path, std::string_view field, int& out,
               int low = INT_MIN, int high = INT_MAX) {
    const auto it = record.find(field);
    if (it == record.end()) return;
    const std::optional<long long> value = wholeNumber(*it);
    if (value && *value >= low && *value <= high) {
      out = static_cast<int>(*value);
      return;
    }
    std::string expected = "a whole number";
    if (low != INT_MIN || high != INT_MAX) {
      expected += low == high ? " equal to " + std::to_string(low)
                              : " from " + std::to_string(low) + " to " + std::to_string(high);
    }
    note(fieldPath(path, field), expected, *it, std::to_string(out));
  }

  // A counter above the most it holds (a grant of an earlier build added
  // past it) is held at the most: the player keeps what he was given.
  void readCounter(const json& record, const std::string& path, int& out) {
    const auto it = record.find("number");
    if (it != record.end() && isWholeAbove(*it, kMostOfACounter)) {
      out = kMostOfACounter;
      return;
    }
    readInt(record, path, "number", out, 0, kMostOfACounter);
  }

  void readBool(const json& record, const std::string& path, std::string_view field, bool& out) {
    const auto it = record.find(field);
    if (it == record.end()) return;
    if (it->is_boolean()) {
      out = it->get<bool>();
      return;
    }
    note(fieldPath(path, field), "true or false", *it, out ? "true" : "false");
  }

  void readOptionalBool(const json& record, const std::string& path, std::string_view field,
                        std::optional<bool>& out) {
    const auto it = record.find(field);
    if (it == record.end()) return;
    if (it->is_boolean()) {
      out = it->get<bool>();
      return;
    }
    note(fieldPath(path, field), "true or false", *it, "nothing (absent)");
  }

 private:
  void note(const std::string& path, const std::string& expected, const json& found,
            const std::string& used) {
    // Numbers are shown (a range error needs them); strings never are.
    std::string what = aTypeName(found);
    if (found.is_number()) what += " " + found.dump();
    notes_.push_back(path + ": expected " + expected + ", found " + what + "; using " + used);
  }

  std::vector<std::string>& notes_;
};

// The fields of `record` that this build does not read, for writing back.
template <std::size_t N>
json unknownFields(const json& record, const std::array<std::string_view, N>& known) {
  json out = json::object();
  for (const auto& [key, value] : record.items()) {
    bool isKnown = false;
    for (std::string_view k : known) isKnown = isKnown || k == key;
    if (!isKnown) out[key] = value;
  }
  return out;
}

void keepUnknown(json& unknown, const std::string& key, json fields) {
  if (!fields.empty()) unknown[key] = std::move(fields);
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += (out.empty() ? "" : "; ") + line;
  return out;
}

// The first damaged key not yet taken, so an earlier kept copy is never
// overwritten; nothing when the store cannot be read.
std::optional<std::string> freeDamagedKey(const engine::PreferenceStore& store) {
  std::string key(kDamagedSaveTableKey);
  for (int copy = 2;; ++copy) {
    std::string error;
    if (!store.get(key, &error)) {
      if (!error.empty()) return std::nullopt;
      return key;
    }
    key = std::string(kDamagedSaveTableKey) + "." + std::to_string(copy);
  }
}

// Keeps the damaged stored text under a damaged key, then stores the record
// the game goes on with. If the text cannot be kept, it stays where it is.
SaveTable setAside(engine::PreferenceStore& store, engine::Trace& trace,
                   const std::string& storedText, const std::string& problem, SaveTable replacement,
                   std::string_view goingOnWith) {
  const std::string record = "the progress record under \"" + std::string(kSaveTableKey) + "\" ";
  const std::optional<std::string> damagedKey = freeDamagedKey(store);
  if (!damagedKey || !store.set(*damagedKey, storedText)) {
    trace.error(record + problem + "; it could not be kept aside, so it stays stored as it is " +
                "and this run goes on with " + std::string(goingOnWith));
    return replacement;
  }
  trace.error(record + problem + "; the stored text is kept under \"" + *damagedKey +
              "\" and the game goes on with " + std::string(goingOnWith));
  saveSaveTable(store, replacement);
  return replacement;
}

// Reads a stored record's text: a usable record as it is, anything else kept
// aside and replaced (see loadSaveTable).
SaveTable useStoredText(engine::PreferenceStore& store, engine::Trace& trace,
                        const std::string& text, SaveTableTexts* texts = nullptr) {
  std::string problem;
  bool usedDefaults = false;
  SaveTable table = readSaveTable(text, &problem, &usedDefaults);
  if (problem.empty()) {
    if (texts) texts->rememberRead(text, table);
    return table;
  }
  return setAside(store, trace, text, problem, std::move(table),
                  usedDefaults ? "the default record" : "defaults for those fields");
}

// The stored text at start-up. Another program may take the store between
// its opening and this read; the game then waits as the opening does (each
// read waits a moment; a stop ends the wait), for the record must be read
// before anything is saved over it.
std::optional<std::string> readAtStart(engine::PreferenceStore& store, engine::Trace& trace,
                                       std::string* error) {
  engine::StoreProblem problem = engine::StoreProblem::None;
  std::optional<std::string> text = store.get(kSaveTableKey, error, &problem);
  if (problem != engine::StoreProblem::Busy) return text;
  trace.error("the progress record is in use by another program; waiting for it");
  while (problem == engine::StoreProblem::Busy && !engine::stopRequested()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    error->clear();
    text = store.get(kSaveTableKey, error, &problem);
  }
  if (problem == engine::StoreProblem::None) trace.info("the progress record is free again");
  return text;
}

}  // namespace

std::string levelKey(int level) {
  return "level" + std::to_string(level);
}

void Counter::add(long long amount) {
  const long long sum = static_cast<long long>(number) + std::clamp<long long>(amount, -kMostOfACounter, kMostOfACounter);
  number = static_cast<int>(std::clamp<long long>(sum, 0, kMostOfACounter));
}

SaveTable::SaveTable() : levels_(defaultLevels()) {}

LevelEntry& SaveTable::level(int level) {
  return levels_[levelIndex(level)];
}

const LevelEntry& SaveTable::level(int level) const {
  return levels_[levelIndex(level)];
}

int& SaveTable::stageUnlocked(int stage) {
  return stages_[stageIndex(stage)];
}

int SaveTable::stageUnlocked(int stage) const {
  return stages_[stageIndex(stage)];
}

bool& SaveTable::achievement(std::string_view name) {
  return achievements_[flagIndex(name)];
}

bool SaveTable::achievement(std::string_view name) const {
  return achievements_[flagIndex(name)];
}

bool& SaveTable::achievementAt(std::size_t index) {
  return achievements_.at(index);
}

bool SaveTable::achievementAt(std::size_t index) const {
  return achievements_.at(index);
}

json SaveTable::toJson() const {
  json out = json::object();
  for (int n = 1; n <= kLevelCount; ++n) {
    const LevelEntry& entry = level(n);
    json& stored = out[levelKey(n)];
    stored = {{"number", entry.number},
              {"toSelect", entry.toSelect},
              {"selected", entry.selected},
              {"unlocked", entry.unlocked},
              {"correctSelected", entry.correctSelected}};
    if (entry.showMan) stored["showMan"] = *entry.showMan;
  }
  out["levelNumber"] = levelNumber;
  out["lives"] = {{"number", lives.number}};
  out["hints"] = {{"number", hints.number}};
  out["coins"] = {{"number", coins.number}};
  for (int s = 1; s <= kStageCount; ++s) out[stageKey(s)] = {{"unlocked", stageUnlocked(s)}};
  json& flags = out["achievements"] = json::object();
  for (std::size_t i = 0; i < kAchievementCount; ++i) {
    flags[std::string(kAchievementNames[i])] = achievements_[i];
  }
  out["tips"] = {{"bool", tips.boolean}};
  out["sound"] = {{"bool", sound.boolean}};
  out["ads"] = {{"bool", ads.boolean}};

  // What a later build stored comes back as it was; the fields this build
  // knows always come from the typed record.
  for (const auto& [key, value] : unknown_.items()) {
    const auto it = out.find(key);
    if (it == out.end()) {
      out[key] = value;
      continue;
    }
    for (const auto& [field, fieldValue] : value.items()) {
      if (!it->contains(field)) (*it)[field] = fieldValue;
    }
  }
  return out;
}

namespace {

// The parts of a stored record, each read into the table; the fields this
// build does not know are kept in `unknown`.

void readLevels(RecordReader& reader, const json& stored, SaveTable& table, json& unknown) {
  for (int n = 1; n <= kLevelCount; ++n) {
    const std::string key = levelKey(n);
    const json* entry = reader.record(stored, key);
    if (!entry) continue;
    LevelEntry& level = table.level(n);
    reader.readInt(*entry, key, "number", level.number, inStageNumber(n), inStageNumber(n));
    reader.readInt(*entry, key, "toSelect", level.toSelect, 1, kMostMen);
    reader.readInt(*entry, key, "selected", level.selected, 0, kMostMen);
    reader.readBool(*entry, key, "unlocked", level.unlocked);
    reader.readInt(*entry, key, "correctSelected", level.correctSelected, 0, kMostMen);
    reader.readOptionalBool(*entry, key, "showMan", level.showMan);
    keepUnknown(unknown, key, unknownFields(*entry, kLevelFields));
  }
}

void readCounters(RecordReader& reader, const json& stored, SaveTable& table, json& unknown) {
  constexpr std::array<std::string_view, 1> kNumberField = {"number"};
  for (auto [key, counter] : {std::pair{"lives", &table.lives}, std::pair{"hints", &table.hints},
                              std::pair{"coins", &table.coins}}) {
    if (const json* record = reader.record(stored, key)) {
      reader.readCounter(*record, key, counter->number);
      keepUnknown(unknown, key, unknownFields(*record, kNumberField));
    }
  }
}

void readStages(RecordReader& reader, const json& stored, SaveTable& table, json& unknown) {
  constexpr std::array<std::string_view, 1> kUnlockedField = {"unlocked"};
  for (int s = 1; s <= kStageCount; ++s) {
    const std::string key = stageKey(s);
    if (const json* record = reader.record(stored, key)) {
      reader.readInt(*record, key, "unlocked", table.stageUnlocked(s), 1, kLevelsPerStage);
      keepUnknown(unknown, key, unknownFields(*record, kUnlockedField));
    }
  }
}

void readAchievements(RecordReader& reader, const json& stored, SaveTable& table, json& unknown) {
  if (const json* flags = reader.record(stored, "achievements")) {
    for (std::size_t i = 0; i < kAchievementCount; ++i) {
      reader.readBool(*flags, "achievements", kAchievementNames[i], table.achievementAt(i));
    }
    keepUnknown(unknown, "achievements", unknownFields(*flags, kAchievementNames));
  }
}

void readToggles(RecordReader& reader, const json& stored, SaveTable& table, json& unknown) {
  constexpr std::array<std::string_view, 1> kBoolField = {"bool"};
  for (auto [key, toggle] : {std::pair{"tips", &table.tips}, std::pair{"sound", &table.sound},
                             std::pair{"ads", &table.ads}}) {
    if (const json* record = reader.record(stored, key)) {
      reader.readBool(*record, key, "bool", toggle->boolean);
      keepUnknown(unknown, key, unknownFields(*record, kBoolField));
    }
  }
}

}  // namespace

SaveTable SaveTable::fromJson(const json& stored, std::vector<std::string>& notes) {
  SaveTable table;
  if (!stored.is_object()) {
    notes.push_back("the record is " + aTypeName(stored) +
                    ", not an object; using the default record");
    return table;
  }
  RecordReader reader(notes);

  for (const auto& [key, value] : stored.items()) {
    if (!knownTopKeys().contains(key)) table.unknown_[key] = value;
  }
  readLevels(reader, stored, table, table.unknown_);
  reader.readInt(stored, "", "levelNumber", table.levelNumber, 1, kLevelCount);
  readCounters(reader, stored, table, table.unknown_);
  readStages(reader, stored, table, table.unknown_);
  readAchievements(reader, stored, table, table.unknown_);
  readToggles(reader, stored, table, table.unknown_);
  return table;
}

SaveTable readSaveTable(const std::string& text, std::string* problem, bool* usedDefaults) {
  *problem = "is empty";
  *usedDefaults = true;
  const std::optional<json> parsed =
      text.empty() ? std::nullopt : engine::json_text::parse(text, kRecordLimits, problem);
  if (!parsed) return SaveTable();
  if (!parsed->is_object()) {
    *problem = "is " + aTypeName(*parsed) + ", not a JSON object";
    return SaveTable();
  }
  *usedDefaults = false;
  std::vector<std::string> notes;
  SaveTable table = SaveTable::fromJson(*parsed, notes);
  *problem = notes.empty() ? "" : "has fields that cannot be used (" + joined(notes) + ")";
  return table;
}

const SaveTable* SaveTableTexts::recordOf(const std::string& text) const {
  const auto known = std::find_if(read_.begin(), read_.end(), [&](const Known& k) { return k.text == text; });
  return known == read_.end() ? nullptr : &known->table;
}

const std::string* SaveTableTexts::textOf(const SaveTable& table) const {
  const auto known = std::find_if(written_.begin(), written_.end(), [&](const Known& k) { return k.table == table; });
  return known == written_.end() ? nullptr : &known->text;
}

void SaveTableTexts::rememberRead(const std::string& text, const SaveTable& table) {
  read_.push_front({text, table});
  if (read_.size() > kRemembered) read_.pop_back();
}

void SaveTableTexts::rememberWritten(const SaveTable& table, const std::string& text) {
  written_.push_front({text, table});
  if (written_.size() > kRemembered) written_.pop_back();
}

std::optional<SaveTable> loadSaveTable(engine::PreferenceStore& store, engine::Trace& trace, SaveTableTexts* texts) {
  // A read failure is already a diagnostic of the store.
  const std::optional<std::string> text = store.get(kSaveTableKey);
  if (!text) return std::nullopt;
  if (const SaveTable* known = texts ? texts->recordOf(*text) : nullptr) return *known;
  return useStoredText(store, trace, *text, texts);
}

SaveTable ensureSaveTable(engine::PreferenceStore& store, engine::Trace& trace) {
  std::string readError;
  const std::optional<std::string> text = readAtStart(store, trace, &readError);
  if (text) return useStoredText(store, trace, *text);
  if (!readError.empty()) {
    // Storing the default now could replace a record that is there but
    // could not be read.
    trace.error("the progress record cannot be read; this run uses the default record");
    return SaveTable();
  }
  SaveTable fresh;
  saveSaveTable(store, fresh);
  return fresh;
}

bool saveSaveTable(engine::PreferenceStore& store, const SaveTable& table, SaveTableTexts* texts) {
  if (const std::string* known = texts ? texts->textOf(table) : nullptr) return store.set(kSaveTableKey, *known);
  // Every string in the record came from parsed JSON or from the game, so
  // replacing invalid UTF-8 never alters data; it only rules out a throw.
  const std::string text = table.toJson().dump(-1, ' ', false, json::error_handler_t::replace);
  if (texts) texts->rememberWritten(table, text);
  return store.set(kSaveTableKey, text);
}

}  // namespace vimbrel
