/*
 * Checks that a player's record survives being written as JSON text to an SQLite preference store
 * and read back, and that missing, damaged, oversized or busy data costs the player as little as
 * possible. A test puts text or a record under the store's key, loads it through the reading
 * functions, and compares three things: the record returned, the text now stored, and the events
 * the trace collected. The store is opened with a reference to the trace, so the trace has to
 * outlive it. Tests that change the database file behind the store's back close the connection
 * first.
 */
#include "app/save_table.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/storage/preference_store.h"
#include "engine/trace/trace.h"

namespace vimbrel {
// Failures show the record as its stored JSON.
void PrintTo(const SaveTable& table, std::ostream* out) {
  *out << table.toJson().dump();
}
}  // namespace vimbrel

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using vimbrel::SaveTable;

// GoogleTest builds a new fixture object for each test, so a test starts with its own folder,
// database file and event list, and nothing stored by one test is seen by another.
class SaveTableTest : public ::testing::Test {
 protected:
  SaveTableTest() {
    // mkdtemp() replaces the six X's in place, which is why it gets the string's own buffer and
    // why the pattern afterwards is the folder's name. On failure folder_ stays empty, and SetUp()
    // turns that into a test failure.
    std::string pattern = (fs::temp_directory_path() / "vimbrel-save-XXXXXX").string();
    if (::mkdtemp(pattern.data())) folder_ = pattern;
    // Switched on before the store is first opened, since the tests count the collected events
    // with eventsOfType().
    trace_.keepInMemory(true);
  }
  ~SaveTableTest() override {
    // The connection is closed before its database file is deleted.
    store_.reset();
    // The overload with an error code reports a failed removal instead of throwing; an exception
    // leaving a destructor would end the whole test program.
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  void SetUp() override {
    ASSERT_FALSE(folder_.empty()) << "no temporary folder";
    reopen();
    // A fatal assertion inside reopen() returns from reopen() alone, so SetUp() looks at the
    // pointer itself. When SetUp() fails fatally GoogleTest skips the test body, which lets the
    // tests use store_ without checking it.
    ASSERT_TRUE(store_);
  }

  // A new connection to the same file, as after a restart of the game.
  void reopen() {
    // Closing first means that two connections never overlap on the file, and that a failed open
    // leaves a null pointer rather than the old connection.
    store_.reset();
    std::string error;
    store_ = engine::PreferenceStore::open(folder_ / "preferences.sqlite3", trace_, &error);
    ASSERT_TRUE(store_) << error;
  }

  // Parses the raw text without going through SaveTable, so a test sees what was written and not
  // what the reader makes of it. A missing key gives a JSON null; text that is not JSON throws and
  // so fails the test.
  json storedRecord() const {
    const auto text = store_->get(vimbrel::kSaveTableKey);
    return text ? json::parse(*text) : json();
  }

  // Events add up over the whole test, so a test that loops has to allow for the errors of its
  // earlier rounds.
  std::vector<json> errors() const { return trace_.eventsOfType("error"); }

  fs::path folder_;
  // Declared before store_, so it is destroyed after the store that was opened with a reference to
  // it.
  engine::Trace trace_;
  std::unique_ptr<engine::PreferenceStore> store_;
};

// Reads in binary mode, so the bytes compare exactly. A file that cannot be opened gives an empty
// string.
std::string fileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The default record as a fresh install stores it.
json defaultRecord() {
  return SaveTable().toJson();
}

TEST_F(SaveTableTest, FreshStoreGetsTheDefaultRecord) {
  const SaveTable table = vimbrel::ensureSaveTable(*store_, trace_);
  const json stored = storedRecord();

  // Comparing whole objects fails on an extra key as well as on a wrong value, so this also shows
  // that a default level carries no showMan.
  EXPECT_EQ(stored["level1"], json::parse(R"({"number":1,"toSelect":1,"selected":0,
                                              "unlocked":true,"correctSelected":0})"));
  // The number starts again in each stage: level 55 is 1 + 18 * 3, the first level of stage 4.
  EXPECT_EQ(stored["level55"], json::parse(R"({"number":1,"toSelect":4,"selected":0,
                                               "unlocked":false,"correctSelected":0})"));
  EXPECT_EQ(stored["levelNumber"], 1);
  for (const char* counter : {"lives", "hints", "coins"}) {
    EXPECT_EQ(stored[counter], json::parse(R"({"number":5})")) << counter;
  }
  for (const char* toggle : {"tips", "sound", "ads"}) {
    EXPECT_EQ(stored[toggle], json::parse(R"({"bool":true})")) << toggle;
  }
  json flags = json::object();
  for (std::string_view name : vimbrel::kAchievementNames) flags[std::string(name)] = false;
  EXPECT_EQ(stored["achievements"], flags);
  // The expected flags are built from kAchievementNames itself, so a name lost there would go
  // unnoticed in the comparison above; the fixed count catches it.
  EXPECT_EQ(flags.size(), 14u);
  // 72 levels, levelNumber, three counters, four stages, achievements, three switches.
  EXPECT_EQ(stored.size(), 84u);

  // One row for each stage, one column for each number within the stage. The fourth row does not
  // rise steadily like the others; its first entry, 4, is the value checked for level 55 above.
  const std::vector<std::vector<int>> toSelect = {
      {1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 4},
      {1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4},
      {1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 4, 4, 4, 5},
      {4, 4, 5, 2, 1, 2, 2, 3, 4, 3, 2, 4, 3, 4, 2, 5, 4, 3}};
  std::vector<int> unlocked;
  for (int stage = 1; stage <= 4; ++stage) {
    EXPECT_EQ(stored["stage" + std::to_string(stage)], json::parse(R"({"unlocked":1})"));
    for (int number = 1; number <= 18; ++number) {
      // Stage 2 with number 1 gives 1 + 18 * 1 = level 19.
      const int level = number + 18 * (stage - 1);
      const json& entry = stored[vimbrel::levelKey(level)];
      EXPECT_EQ(entry["number"], number) << level;
      EXPECT_EQ(entry["toSelect"], toSelect[stage - 1][number - 1]) << level;
      EXPECT_FALSE(entry.contains("showMan")) << level;
      if (entry["unlocked"] == true) unlocked.push_back(level);
    }
  }
  // Stage 1 opens with two levels and stage 2 with one, although each stage's own "unlocked"
  // counter starts at 1. The counter and the level flags are separate values.
  EXPECT_EQ(unlocked, (std::vector<int>{1, 2, 19}));

  EXPECT_EQ(table.toJson(), stored);
  // The default record is written once, and the read that found nothing is not reported as an
  // error.
  EXPECT_EQ(trace_.eventsOfType("store").size(), 1u);
  EXPECT_TRUE(errors().empty());
}

TEST_F(SaveTableTest, StoredRecordIsReadBackUnchangedAfterARestart) {
  SaveTable table = vimbrel::ensureSaveTable(*store_, trace_);
  // Each value set here differs from its default, so a field that was dropped on the way and
  // filled in again would make the comparison fail.
  table.level(5).unlocked = true;
  table.level(5).correctSelected = 1;
  // A stored false is not the same as an absent showMan, which is what the default level has.
  table.level(60).showMan = false;
  table.stageUnlocked(4) = 6;
  table.lives.number = 2;
  table.sound.boolean = false;
  table.achievement("share") = true;
  table.levelNumber = 60;
  ASSERT_TRUE(vimbrel::saveSaveTable(*store_, table));
  const std::string storedText = *store_->get(vimbrel::kSaveTableKey);

  reopen();
  // Counted after the reopening, so that only the two reads below can add to it.
  const std::size_t storesBefore = trace_.eventsOfType("store").size();
  EXPECT_EQ(vimbrel::ensureSaveTable(*store_, trace_), table);
  EXPECT_EQ(vimbrel::loadSaveTable(*store_, trace_), table);
  EXPECT_EQ(trace_.eventsOfType("store").size(), storesBefore) << "reading stored something";
  // The text is compared as well as the record, because a rewrite with other spacing or key order
  // would still give an equal record.
  EXPECT_EQ(*store_->get(vimbrel::kSaveTableKey), storedText);
}

TEST_F(SaveTableTest, RoundTripKeepsKeysOfALaterBuildAndAbsentShowMan) {
  json record = defaultRecord();
  // Unknown keys are put at four depths: the top level, inside a level, among the achievements and
  // inside a counter. "level36" belongs here because it is not an achievement name this build
  // knows.
  record["futureFeature"] = {{"streak", {1, 2, 3}}};
  record["level3"]["stars"] = 3;
  record["level56"]["showMan"] = false;
  record["achievements"]["level36"] = true;
  record["lives"]["refillAt"] = "tomorrow";

  std::vector<std::string> notes;
  SaveTable table = SaveTable::fromJson(record, notes);
  EXPECT_TRUE(notes.empty());
  EXPECT_FALSE(table.level(3).showMan.has_value());
  // An empty optional does not equal false, so this line also proves that the value was present.
  EXPECT_EQ(table.level(56).showMan, false);

  table.lives.number = 3;  // a change of this build goes with the kept keys
  json expected = record;
  expected["lives"]["number"] = 3;
  EXPECT_EQ(table.toJson(), expected);
  EXPECT_FALSE(table.toJson()["level3"].contains("showMan"));
}

// Missing parts are filled in while reading, without an error event and without writing the
// completed record back.
TEST_F(SaveTableTest, RecordOfAnEarlierBuildGetsDefaultsForWhatItLacks) {
  json record = defaultRecord();
  record["achievements"].erase("watchAd");
  record["achievements"].erase("level71");
  record["achievements"]["share"] = true;
  record.erase("level40");
  record.erase("lives");
  record["hints"]["number"] = 2;
  record["level41"].erase("correctSelected");
  const std::string text = record.dump();
  ASSERT_TRUE(store_->set(vimbrel::kSaveTableKey, text));

  const SaveTable table = vimbrel::ensureSaveTable(*store_, trace_);
  EXPECT_FALSE(table.achievement("watchAd"));
  EXPECT_FALSE(table.achievement("level71"));
  EXPECT_TRUE(table.achievement("share"));
  // A missing level gets the default of that very level, not a blank entry.
  EXPECT_EQ(table.level(40), SaveTable().level(40));
  EXPECT_EQ(table.level(41).correctSelected, 0);
  EXPECT_EQ(table.lives.number, 5);
  EXPECT_EQ(table.hints.number, 2);
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(*store_->get(vimbrel::kSaveTableKey), text) << "an older record is used unchanged";
}

// Each round starts from a fresh default record and spoils one place, so the result has to equal
// the full default record and exactly one note has to name that place.
TEST_F(SaveTableTest, FieldsThatCannotBeUsedGetDefaultsAndANote) {
  struct Case {
    const char* pointer;  // where the bad value goes
    json value;
    const char* noteNames;
  };
  // Several values have the right type and are still refused: level 4 must carry number 4, and
  // levelNumber 99 lies beyond the 72 levels. A showMan of null is a bad value with a note,
  // whereas an absent showMan is normal and gives none.
  const std::vector<Case> cases = {
      {"/lives/number", "5", "lives.number"},
      {"/level3/unlocked", 1, "level3.unlocked"},
      {"/level4/number", 7, "level4.number"},
      {"/level5/toSelect", 9, "level5.toSelect"},
      {"/level60/showMan", nullptr, "level60.showMan"},
      {"/levelNumber", 99, "levelNumber"},
      {"/stage2/unlocked", 2.5, "stage2.unlocked"},
      {"/tips/bool", "yes", "tips.bool"},
      {"/achievements/share", 1, "achievements.share"},
      {"/hints", 3, "hints"},
      {"/level7", json::array(), "level7"},
  };
  for (const Case& c : cases) {
    json record = defaultRecord();
    // Indexing with a JSON pointer creates a missing key, which the showMan case needs because the
    // default record has none.
    record[json::json_pointer(c.pointer)] = c.value;
    std::vector<std::string> notes;
    const SaveTable table = SaveTable::fromJson(record, notes);
    EXPECT_EQ(table, SaveTable()) << c.pointer;
    ASSERT_EQ(notes.size(), 1u) << c.pointer;
    // rfind() with position 0 can match at the very start only, so this asks whether the note
    // begins with the field's name.
    EXPECT_EQ(notes[0].rfind(c.noteNames, 0), 0u) << notes[0];
  }
}

// The JSON library keeps 3.0 as a floating-point number, so a check for integer type alone would
// refuse it. What counts is that the value is whole; 2.5 is refused in the test above.
TEST_F(SaveTableTest, WholeNumbersWrittenAsFloatsAreAccepted) {
  json record = defaultRecord();
  record["lives"]["number"] = 3.0;
  record["stage3"]["unlocked"] = 12.0;
  std::vector<std::string> notes;
  const SaveTable table = SaveTable::fromJson(record, notes);
  EXPECT_TRUE(notes.empty());
  EXPECT_EQ(table.lives.number, 3);
  EXPECT_EQ(table.stageUnlocked(3), 12);
}

TEST_F(SaveTableTest, RepairedRecordKeepsTheOriginalAside) {
  json record = defaultRecord();
  record["lives"]["number"] = "many";
  // A good value that is not the default shows that the repair touches the bad field and leaves
  // its neighbour alone.
  record["hints"]["number"] = 2;
  const std::string text = record.dump();
  ASSERT_TRUE(store_->set(vimbrel::kSaveTableKey, text));

  const auto table = vimbrel::loadSaveTable(*store_, trace_);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->lives.number, 5);
  EXPECT_EQ(table->hints.number, 2);
  EXPECT_EQ(store_->get("saveTableFile.damaged"), text);
  // The repaired record has replaced the damaged one under the main key; the untouched text lives
  // on under the ".damaged" key.
  EXPECT_EQ(storedRecord(), table->toJson());
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_NE(errors()[0].dump().find("lives.number"), std::string::npos);
}

TEST_F(SaveTableTest, DamagedValueIsKeptAsideAndTheGameGetsDefaults) {
  // Some texts are not JSON at all, some are JSON but not an object, and the last is a record cut
  // off in the middle.
  const std::vector<std::string> damaged = {
      "{not json", "[1,2]",        "",
      "null",      "\"a string\"", "{\"lives\": {\"number\": 5}, \"note\": \"secret"};
  for (const std::string& text : damaged) {
    SCOPED_TRACE("stored: " + text);
    // Without this the copy of the previous round would still hold the key, and the next one would
    // go to ".damaged.2".
    store_->remove("saveTableFile.damaged");
    ASSERT_TRUE(store_->set(vimbrel::kSaveTableKey, text));
    const std::size_t errorsBefore = errors().size();

    EXPECT_EQ(vimbrel::ensureSaveTable(*store_, trace_), SaveTable());
    EXPECT_EQ(store_->get("saveTableFile.damaged"), text);
    EXPECT_EQ(storedRecord(), defaultRecord());
    ASSERT_EQ(errors().size(), errorsBefore + 1);
    const std::string message = errors().back().value("message", "");
    EXPECT_NE(message.find("\"saveTableFile\""), std::string::npos) << message;
    EXPECT_NE(message.find("\"saveTableFile.damaged\""), std::string::npos) << message;
    // The message names both keys but must not quote the stored text; the cut-off record carries
    // the word looked for here.
    EXPECT_EQ(message.find("secret"), std::string::npos) << "stored text in: " << message;
  }
}

TEST_F(SaveTableTest, LaterDamageNeverOverwritesAnEarlierKeptCopy) {
  // Each load stores the defaults over the damaged text, so the text has to be set again before
  // each round. The copies go to ".damaged", ".damaged.2" and ".damaged.3", in the order of the
  // damage.
  for (const char* text : {"{first", "[2]", "third"}) {
    ASSERT_TRUE(store_->set(vimbrel::kSaveTableKey, text));
    EXPECT_EQ(vimbrel::loadSaveTable(*store_, trace_), SaveTable());
  }
  EXPECT_EQ(store_->get("saveTableFile.damaged"), "{first");
  EXPECT_EQ(store_->get("saveTableFile.damaged.2"), "[2]");
  EXPECT_EQ(store_->get("saveTableFile.damaged.3"), "third");
}

TEST_F(SaveTableTest, LoadingWithNothingStoredGivesNothingAndStoresNothing) {
  // Unlike ensureSaveTable(), a plain load does not create a record: an empty store gives an empty
  // optional and stays empty.
  EXPECT_FALSE(vimbrel::loadSaveTable(*store_, trace_));
  EXPECT_TRUE(store_->keys().empty());
}

TEST_F(SaveTableTest, DamagedPageIsFoundWhenTheStoreOpensAndTheFileIsLeftAsItIs) {
  ASSERT_TRUE(vimbrel::saveSaveTable(*store_, SaveTable()));
  // Closed first, so that no open connection holds or writes pages while the bytes are changed.
  store_.reset();
  // Damage the table's pages (the schema on the first page stays), as a bad
  // disk would: the database still opens, but its integrity check fails.
  const fs::path file = folder_ / "preferences.sqlite3";
  {
    // Opening for both reading and writing keeps the existing contents; opening for writing alone
    // would cut the file to nothing.
    std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
    // With SQLite's default page size of 4096 bytes, this is where the second page starts, so the
    // first page with the file header stays whole.
    bytes.seekp(4096);
    const std::string garbage(4096, '\x5a');
    bytes.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
  }
  // Taken after the damage and compared after the failed open, which shows that opening neither
  // repairs nor replaces the file.
  const std::string damagedBytes = fileBytes(file);

  std::string error;
  engine::StoreProblem problem = engine::StoreProblem::None;
  EXPECT_FALSE(engine::PreferenceStore::open(file, trace_, &error, &problem));
  EXPECT_EQ(problem, engine::StoreProblem::Damaged);
  EXPECT_NE(error.find("integrity check"), std::string::npos) << error;
  EXPECT_EQ(fileBytes(file), damagedBytes);
}

TEST_F(SaveTableTest, StoreBusyAtStartIsWaitedForAndNeitherReplacedNorTakenForMissing) {
  SaveTable played;
  played.lives.number = 17;
  ASSERT_TRUE(vimbrel::saveSaveTable(*store_, played));

  // Another program holds the database for longer than a read waits.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((folder_ / "preferences.sqlite3").c_str(), &other), SQLITE_OK);
  // The exclusive transaction keeps store_ from reading the record until the COMMIT below.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  std::string error;
  engine::StoreProblem problem = engine::StoreProblem::None;
  // An empty result alone could mean "no such key". The error text and the problem code are what
  // tell a busy store from a missing record.
  EXPECT_FALSE(store_->get(vimbrel::kSaveTableKey, &error, &problem));
  EXPECT_FALSE(error.empty()) << "a busy store must not look like a missing record";
  EXPECT_EQ(problem, engine::StoreProblem::Busy);

  // Start-up waits for the record rather than going on with the default one,
  // which the first save would store over the player's progress.
  const std::size_t storesBefore = trace_.eventsOfType("store").size();
  // The lock has to be released from a second thread because ensureSaveTable() blocks this one
  // while it waits. The thread also closes the other connection, so nothing here may use it
  // afterwards.
  std::thread release([other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
  });
  const SaveTable atStart = vimbrel::ensureSaveTable(*store_, trace_);
  // Joined before the first check; destroying a thread that is still joinable would terminate the
  // program.
  release.join();
  EXPECT_EQ(atStart, played);
  EXPECT_EQ(trace_.eventsOfType("store").size(), storesBefore) << "nothing is stored over it";
  EXPECT_EQ(vimbrel::loadSaveTable(*store_, trace_), played);
}

TEST_F(SaveTableTest, GrantsAndSpendsStayWithinWhatACounterHolds) {
  constexpr int kMost = vimbrel::kMostOfACounter;
  struct Case {
    int number;
    long long amount;
    int expected;
  };
  // The amounts of nine million million do not fit a 32-bit int, so the sum has to be limited
  // before it is narrowed: 5 plus that amount gives kMost, 5 minus it gives 0. Smaller cases show
  // both ends too, as 3 - 5 gives 0 and not -2.
  for (const Case& c : {Case{5, 5, 10}, Case{999'999'999, 5, kMost}, Case{kMost, 1, kMost},
                        Case{3, -5, 0}, Case{0, -1, 0}, Case{5, 9'000'000'000'000LL, kMost},
                        Case{5, -9'000'000'000'000LL, 0}}) {
    vimbrel::Counter counter{c.number};
    counter.add(c.amount);
    EXPECT_EQ(counter.number, c.expected) << c.number << " + " << c.amount;
  }
}

TEST_F(SaveTableTest, StoredCounterAboveTheMostIsHeldAtTheMostNotReset) {
  // What an earlier build's grants stored past the most: the player keeps
  // the most, and the record is no damage (nothing is kept aside).
  for (const char* number : {"1000000004", "1e12", "18446744073709551615", "1e300"}) {
    SCOPED_TRACE(number);
    std::string problem;
    bool usedDefaults = false;
    // The text is put together by hand so that the number keeps its spelling. The many missing
    // keys get defaults without being a problem, and hints of 7 shows that the rest of the record
    // is used.
    const SaveTable table = vimbrel::readSaveTable(std::string("{\"lives\":{\"number\":") + number +
                                                       "},\"hints\":{\"number\":7}}",
                                                   &problem, &usedDefaults);
    EXPECT_EQ(problem, "");
    EXPECT_EQ(table.lives.number, vimbrel::kMostOfACounter);
    EXPECT_EQ(table.hints.number, 7);
  }
  // Below 0, or not whole, it is still damage: the default and a note.
  for (const char* number : {"-1", "2.5", "\"many\""}) {
    SCOPED_TRACE(number);
    std::string problem;
    bool usedDefaults = false;
    const SaveTable table =
        vimbrel::readSaveTable(std::string("{\"lives\":{\"number\":") + number + "}}", &problem, &usedDefaults);
    EXPECT_NE(problem.find("lives.number"), std::string::npos);
    EXPECT_EQ(table.lives.number, 5);
  }
}

TEST_F(SaveTableTest, LevelsStagesAndFlagsAreFoundByNumberAndName) {
  struct Level {
    int level;
    int stage;
    int inStage;
  };
  // Pairs such as 18 and 19 stand on both sides of a stage border: 18 is the last of stage 1, and
  // 19 is number 1 of stage 2.
  for (const Level& l : {Level{1, 1, 1}, Level{18, 1, 18}, Level{19, 2, 1}, Level{36, 2, 18},
                         Level{37, 3, 1}, Level{55, 4, 1}, Level{72, 4, 18}}) {
    EXPECT_EQ(vimbrel::stageOfLevel(l.level), l.stage) << l.level;
    EXPECT_EQ(vimbrel::inStageNumber(l.level), l.inStage) << l.level;
    EXPECT_EQ(SaveTable().level(l.level).number, l.inStage) << l.level;
  }
  EXPECT_EQ(vimbrel::levelKey(72), "level72");

  SaveTable table;
  // Numbers outside 1 to 72 for levels and above 4 for stages throw, as does an unknown flag name,
  // so a wrong number cannot quietly reach a neighbouring entry.
  EXPECT_THROW(table.level(0), std::out_of_range);
  EXPECT_THROW(table.level(73), std::out_of_range);
  EXPECT_THROW(table.stageUnlocked(5), std::out_of_range);
  EXPECT_THROW(table.achievement("level36"), std::out_of_range);

  // Access by name and access by position have to reach the same flag; "gainLives" stands at
  // position 8.
  table.achievement("gainLives") = true;
  EXPECT_TRUE(table.achievementAt(8));
  EXPECT_EQ(vimbrel::kAchievementNames[8], "gainLives");
  EXPECT_EQ(table.toJson()["achievements"]["gainLives"], true);
}

// A game remembers the texts it read and wrote lately: what it reads and
// stores is still exactly what it would work out afresh, whoever else wrote.
TEST_F(SaveTableTest, RememberedTextsReadAndStoreWhatIsStoredNow) {
  vimbrel::SaveTableTexts texts;
  SaveTable a, b;
  b.level(7).unlocked = true;
  b.lives.number = 2;
  // The third save repeats a record already remembered from the first, but by then b is in the
  // store, so skipping the write would leave the wrong record there.
  for (const SaveTable* table : {&a, &b, &a}) ASSERT_TRUE(vimbrel::saveSaveTable(*store_, *table, &texts));
  EXPECT_EQ(storedRecord(), a.toJson()) << "the last record saved is stored, not a remembered other";
  EXPECT_EQ(trace_.eventsOfType("store").size(), 3u) << "a remembered record is still stored";
  EXPECT_EQ(vimbrel::loadSaveTable(*store_, trace_, &texts), a);
  EXPECT_EQ(vimbrel::loadSaveTable(*store_, trace_, &texts), a);

  // Another program stores a record: it is read, not the one remembered.
  SaveTable other = b;
  other.levelNumber = 30;
  // Written straight to the store, so the remembered texts know nothing of it.
  ASSERT_TRUE(store_->set(vimbrel::kSaveTableKey, other.toJson().dump()));
  EXPECT_EQ(vimbrel::loadSaveTable(*store_, trace_, &texts), other);

  // A damaged text is set aside every time it is read, never remembered.
  for (int read = 0; read < 2; ++read) {
    // Set again in each round because the load replaces the damaged text with the repaired record.
    // The second read has to report the same damage once more.
    ASSERT_TRUE(store_->set(vimbrel::kSaveTableKey, "{\"lives\": \"many\"}"));
    const auto table = vimbrel::loadSaveTable(*store_, trace_, &texts);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->lives.number, SaveTable().lives.number);
    EXPECT_EQ(errors().size(), static_cast<std::size_t>(read + 1));
  }
}

}  // namespace
