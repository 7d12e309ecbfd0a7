// Start-up through the real binary: the loading scene, the progress record,
// the working copy of the design file, and bad command lines.
#include <gtest/gtest.h>

#include "app/save_table.h"
#include "engine/storage/preference_store.h"
#include "engine/trace/trace.h"
#include "support.h"

using testing_support::ofType;
using testing_support::readFile;
using testing_support::readTrace;
using testing_support::runGame;
using testing_support::TempDir;

namespace {

// Runs the built game in a temporary folder and judges it from outside, by its exit status,
// console output, trace and the files it leaves. Tests that need an earlier state prepare the data
// folder first or run the game twice on it; the two store helpers open the same preferences
// database as the game, before or after a run. The shared run of 150 frames lasts beyond the
// change from the loading scene to the main menu at 2000 ms. A store that cannot be opened fails
// the test here and reads as no value, so callers check the result before they use it.
std::optional<std::string> storedValue(const std::filesystem::path& dataDir, const std::string& key) {
  engine::Trace trace;
  std::string error;
  auto store = engine::PreferenceStore::open(dataDir / "preferences.sqlite3", trace, &error);
  EXPECT_TRUE(store) << error;
  return store ? store->get(key) : std::nullopt;
}

// The folder must already exist: a test either runs the game first or creates it. A failed
// assertion leaves only this helper, and the calling test goes on.
void storeValue(const std::filesystem::path& dataDir, const std::string& key, const std::string& value) {
  engine::Trace trace;
  std::string error;
  auto store = engine::PreferenceStore::open(dataDir / "preferences.sqlite3", trace, &error);
  ASSERT_TRUE(store) << error;
  ASSERT_TRUE(store->set(key, value));
}

// The data folder is the same on each call with the same TempDir, so a second run meets what the
// first one left.
std::string run150Frames(const TempDir& dir) {
  return "--headless --data-dir " + (dir / "data").string() + " --frames 150 --trace " + (dir / "trace").string();
}

}  // namespace

TEST(Startup, FreshStartShowsLoadingThenMainMenuAfterTwoSeconds) {
  TempDir dir;
  ASSERT_EQ(runGame(run150Frames(dir)), 0);

  const auto events = readTrace(dir / "trace");
  const auto scenes = ofType(events, "scene");
  // Stops the test before the fixed indexes below if a scene is missing.
  ASSERT_EQ(scenes.size(), 2u);
  EXPECT_EQ(scenes[0]["name"], "loading");
  EXPECT_EQ(scenes[0]["ms"], 0);
  EXPECT_EQ(scenes[1]["name"], "mainMenu");
  EXPECT_EQ(scenes[1]["ms"], 2000);

  // "Game loaded" once, right after the change to the main menu.
  int loaded = 0;
  // The event and the scene change carry the same time, 2000 ms, so only their order in the trace
  // tells which came first.
  bool afterMainMenu = false;
  for (const auto& e : events) {
    if (e["type"] == "scene" && e["name"] == "mainMenu") afterMainMenu = true;
    if (e["type"] == "analytics" && e["event"] == "Game loaded") {
      ++loaded;
      EXPECT_TRUE(afterMainMenu);
      EXPECT_EQ(e["ms"], 2000);
    }
  }
  EXPECT_EQ(loaded, 1);
  // The first error is read for the message only when the expectation fails, which is when there
  // is one.
  EXPECT_TRUE(ofType(events, "error").empty()) << ofType(events, "error")[0].dump();

  // The default record is stored, and the design file copied byte for byte.
  const auto stored = storedValue(dir / "data", "saveTableFile");
  ASSERT_TRUE(stored);
  // Compared as parsed JSON, so spacing in the stored text makes no difference.
  EXPECT_EQ(nlohmann::json::parse(*stored), vimbrel::SaveTable().toJson());
  EXPECT_EQ(readFile(dir / "data" / "levelDesignFile.json"),
            readFile(std::filesystem::path(VIMBREL_SOURCE_RESOURCES) / "levelDesignFile.json"));
}

TEST(Startup, RevMobsMissingIdentifierIsSaidOnceAndOnTheDesktopOnlyInTheTrace) {
  // Counts occurrences, overlapping ones included, since each search resumes one character after
  // the last match: "aa" is found twice in "aaa".
  auto count = [](const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  // The platform, then how often the console says it.
  for (const auto& [platform, onConsole] : {std::pair{"desktop", 0u}, std::pair{"android", 1u}}) {
    // A new folder for each platform, so the second one is a first start as well.
    TempDir dir;
    std::string output;
    ASSERT_EQ(runGame(run150Frames(dir) + " --platform " + platform, &output), 0);
    EXPECT_EQ(count(output, "RevMob: no application identifier"), onConsole) << platform << ":\n" << output;
    std::size_t inTrace = 0;
    for (const auto& note : ofType(readTrace(dir / "trace"), "note")) {
      // A note without a message counts as empty text and adds nothing.
      inTrace += count(note.value("message", ""), "RevMob: no application identifier");
    }
    EXPECT_EQ(inTrace, 1u) << platform;
  }
}

TEST(Startup, SecondRunReadsTheStoredRecordBackUnchanged) {
  TempDir dir;
  // This run creates the data folder and the database that storeValue then writes to.
  ASSERT_EQ(runGame(run150Frames(dir)), 0);
  // A record that is not the default, as a player's would be.
  auto record = vimbrel::SaveTable().toJson();
  // Both values differ from the default record, so a start that wrote the defaults back would be
  // noticed.
  record["lives"]["number"] = 2;
  record["level7"]["unlocked"] = true;
  storeValue(dir / "data", "saveTableFile", record.dump());

  ASSERT_EQ(runGame(run150Frames(dir)), 0);
  const auto stored = storedValue(dir / "data", "saveTableFile");
  ASSERT_TRUE(stored);
  EXPECT_EQ(nlohmann::json::parse(*stored), record);
}

// The stored JSON breaks off before its closing braces. The game must move the exact text to a
// second key, report an error and still reach the main menu.
TEST(Startup, DamagedRecordIsKeptAsideAndTheGameStarts) {
  TempDir dir;
  // The game has not run yet, so nothing else has made the folder for the database.
  std::filesystem::create_directories(dir / "data");
  storeValue(dir / "data", "saveTableFile", "{\"lives\": {\"number\": 3");

  ASSERT_EQ(runGame(run150Frames(dir)), 0);
  EXPECT_EQ(storedValue(dir / "data", "saveTableFile.damaged"), "{\"lives\": {\"number\": 3");
  const auto events = readTrace(dir / "trace");
  EXPECT_FALSE(ofType(events, "error").empty());
  EXPECT_EQ(ofType(events, "scene").back()["name"], "mainMenu");
}

// In both cases the copy fails with the same first error. With the shipped file there the run goes
// on to the main menu; without it the run stays on the loading scene, yet still ends with status
// 0.
TEST(Startup, DesignFileThatCannotBeCopiedIsPlayedFromTheShippedOneOrStopsTheHandOver) {
  struct Case {
    const char* name;
    bool shippedThere;       // the shipped design file is in the resources
    const char* lastScene;   // where the run is after 150 frames
  };
  for (const Case& c : {Case{"a folder in the copy's place", true, "mainMenu"},
                        Case{"and no shipped file either", false, "loading"}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // A folder where the working copy should go: the copy cannot replace it.
    std::filesystem::create_directories(dir / "data" / "levelDesignFile.json" / "inside");
    std::string arguments = run150Frames(dir);
    if (!c.shippedThere) {
      // The resources are copied first, so that the design file is removed from the copy and not
      // from the source tree.
      std::filesystem::copy(VIMBREL_SOURCE_RESOURCES, dir / "resources", std::filesystem::copy_options::recursive);
      std::filesystem::remove(dir / "resources" / "levelDesignFile.json");
      arguments += " --resources " + (dir / "resources").string();
    }
    ASSERT_EQ(runGame(arguments), 0);
    const auto events = readTrace(dir / "trace");
    const auto scenes = ofType(events, "scene");
    ASSERT_FALSE(scenes.empty());
    EXPECT_EQ(scenes.back()["name"], c.lastScene);
    const auto errors = ofType(events, "error");
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0]["message"].get<std::string>().find("cannot copy the level designs"), std::string::npos);
  }
}

TEST(Startup, BadCommandLinesStopWithStatusTwoAndAMessage) {
  struct Case {
    std::string arguments, message;
  };
  TempDir dir;
  const std::string base = "--headless --data-dir " + (dir / "data").string() + " ";
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // game reads it. The faulty line is the third, which shows that comment lines count in the
  // reported number.
  std::ofstream(dir / "bad.script") << "# a comment\n100 tap 10 10\n200 jump 1 2\n";
  // A lone --scene works as the case of a missing value because the arguments are put at the end
  // of the command line.
  const std::vector<Case> cases = {
      {"--frames ten", "--frames"},
      {"--bogus", "unknown option"},
      {"--platform pc", "--platform"},
      {"--scene", "needs a value"},
      {"--scene nowhere --frames 1", "unknown scene"},
      {"--script " + (dir / "bad.script").string(), "bad.script:3"},
  };
  for (const auto& c : cases) {
    std::string output;
    EXPECT_EQ(runGame(base + c.arguments, &output), 2) << c.arguments;
    EXPECT_NE(output.find(c.message), std::string::npos) << c.arguments << " said: " << output;
  }
}

TEST(Startup, HelpAndVersionAnswerAndStopAndABadOptionPointsToHelp) {
  std::string output;
  EXPECT_EQ(runGame("--help", &output), 0);
  // A find from the back limited to position 0 matches only at the very start of the output.
  EXPECT_EQ(output.rfind("Usage: vimbrel", 0), 0u) << output;
  EXPECT_NE(output.find("--version"), std::string::npos);
  EXPECT_EQ(runGame("--version", &output), 0);
  EXPECT_EQ(output.rfind("vimbrel ", 0), 0u) << output;
  // The first line break is also the last character, so the version is exactly one line.
  EXPECT_EQ(output.find('\n'), output.size() - 1) << output;
  EXPECT_EQ(runGame("--headless --frobnicate", &output), 2);
  EXPECT_NE(output.find("unknown option \"--frobnicate\""), std::string::npos) << output;
  EXPECT_NE(output.find("vimbrel --help"), std::string::npos) << output;
}

// The whole file is set aside here, not one key: its bytes must survive under the new name, and a
// new database with a progress record must stand in its place.
TEST(Startup, StoreThatIsNoDatabaseIsKeptAsideAndTheGameStarts) {
  TempDir dir;
  std::filesystem::create_directories(dir / "data");
  std::ofstream(dir / "data" / "preferences.sqlite3") << "this is not a database, but it is the player's";

  ASSERT_EQ(runGame(run150Frames(dir)), 0);
  EXPECT_EQ(readFile(dir / "data" / "preferences.sqlite3.damaged"), "this is not a database, but it is the player's");
  EXPECT_TRUE(storedValue(dir / "data", "saveTableFile"));
  const auto events = readTrace(dir / "trace");
  EXPECT_FALSE(ofType(events, "error").empty());
  EXPECT_EQ(ofType(events, "scene").back()["name"], "mainMenu");
}
