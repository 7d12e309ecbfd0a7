// Damaged input of every kind, through the real binary: a stored record, the
// store itself, the design file, missing pictures, sounds and configuration,
// an unusable data folder, bad options, script lines and services' answers.
// Each gives a clear message, never a crash or a hang, and loses nothing:
// what was damaged is kept as it was.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/save_table.h"
#include "engine/storage/preference_store.h"
#include "engine/trace/trace.h"
#include "support.h"

using testing_support::ofType;
using testing_support::readFile;
using testing_support::readTrace;
using testing_support::runGame;
using testing_support::TempDir;
namespace fs = std::filesystem;

namespace {

std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

std::unique_ptr<engine::PreferenceStore> openStore(const TempDir& dir, engine::Trace& trace) {
  std::string error;
  auto store = engine::PreferenceStore::open(dir / "data" / "preferences.sqlite3", trace, &error);
  EXPECT_TRUE(store) << error;
  return store;
}

void storeRecord(const TempDir& dir, const std::string& text) {
  engine::Trace trace;
  auto store = openStore(dir, trace);
  ASSERT_TRUE(store);
  ASSERT_TRUE(store->set(vimbrel::kSaveTableKey, text));
}

// The damaged record is kept, byte for byte, under the damaged key.
void recordKeptAside(const TempDir& dir, const std::string& text) {
  engine::Trace trace;
  auto store = openStore(dir, trace);
  ASSERT_TRUE(store);
  EXPECT_EQ(store->get(vimbrel::kDamagedSaveTableKey), text);
  const auto now = store->get(vimbrel::kSaveTableKey);
  ASSERT_TRUE(now);
  EXPECT_TRUE(nlohmann::json::parse(*now).is_object()) << "the game went on with a usable record";
}

// A copy of the shipped resources with one file replaced (or removed when
// `content` is null).
fs::path resourcesWith(const TempDir& dir, const std::string& file, const std::string* content) {
  const fs::path copy = dir / "resources";
  fs::copy(VIMBREL_SOURCE_RESOURCES, copy, fs::copy_options::recursive);
  fs::remove(copy / file);
  if (content) std::ofstream(copy / file, std::ios::binary) << *content;
  return copy;
}

struct Damage {
  std::string name;
  // Prepares the folder and returns the arguments after the common ones.
  std::function<std::string(const TempDir&)> prepare;
  int status;            // the exit status expected
  std::string message;   // part of a diagnostic (in the trace) or of the output
  std::function<void(const TempDir&)> nothingLost = [](const TempDir&) {};
};

std::vector<Damage> damages() {
  const std::string deep = "{\"lives\":{\"number\":3},\"later\":" + nested(30000) + "}";
  const std::string huge = "{\"coins\":{\"number\":1e400}}";
  const std::string digits = std::string(1000000, '7');
  const std::string longString = "{\"later\":\"" + std::string(2 * 1024 * 1024, 'x') + "\"}";
  auto record = [](std::string text, std::string message) {
    return Damage{"record " + message,
                  [text](const TempDir& dir) {
                    storeRecord(dir, text);
                    return std::string();
                  },
                  0, message, [text](const TempDir& dir) { recordKeptAside(dir, text); }};
  };
  auto design = [](std::string name, std::string text, std::string message) {
    return Damage{"design " + name,
                  [text](const TempDir& dir) {
                    return "--scene stages.level1 --resources " +
                           resourcesWith(dir, "levelDesignFile.json", &text).string();
                  },
                  0, message, [text](const TempDir& dir) {
                    EXPECT_EQ(readFile(dir / "resources" / "levelDesignFile.json"), text);
                  }};
  };
  auto missing = [](std::string file, std::string message, std::string more = "") {
    return Damage{"missing " + file,
                  [file, more](const TempDir& dir) {
                    return "--resources " + resourcesWith(dir, file, nullptr).string() + " " + more;
                  },
                  0, message};
  };
  auto option = [](std::string name, std::string args, int status, std::string message) {
    return Damage{name, [args](const TempDir&) { return args; }, status, message};
  };
  auto script = [](std::string name, std::string lines, int status, std::string message) {
    return Damage{name,
                  [lines](const TempDir& dir) {
                    std::ofstream(dir / "script") << lines;
                    return "--script " + (dir / "script").string();
                  },
                  status, message};
  };
  const std::string levelOne = "{\"level1\":{\"circleCount\":";

  return {
      record("{\"lives\":{\"number\":3", "is not valid JSON"),
      record("", "is empty"),
      record("[1,2,3]", "not a JSON object"),
      record("{\"lives\":{\"number\":\"three\"}}", "lives.number: expected a whole number"),
      record(huge, "is not valid JSON"),
      record(deep, "nests arrays or objects more than"),
      record(digits, "is not valid JSON"),
      record(longString, "bytes long"),
      record("{\"lives\":{\"number\":-5}}", "lives.number: expected a whole number from 0"),
      record("{\"level1\":{\"correctSelected\":-2000000}}", "level1.correctSelected"),
      record("{\"tips\":{\"bool\":\"\xff\xfe\"}}", "is not valid JSON"),
      {"store is no database",
       [](const TempDir& dir) {
         fs::create_directories(dir / "data");
         std::ofstream(dir / "data" / "preferences.sqlite3") << "not a database, but a player's file";
         return std::string();
       },
       0, "kept it as preferences.sqlite3.damaged",
       [](const TempDir& dir) {
         EXPECT_EQ(readFile(dir / "data" / "preferences.sqlite3.damaged"), "not a database, but a player's file");
       }},
      design("truncated", "{\"level1\":{\"circleCount\":1", "is not valid JSON"),
      design("number beyond a double", levelOne + "1e400}}", "is not valid JSON"),
      design("nested deep", "{\"level1\":" + nested(25000) + "}", "nests arrays or objects more than"),
      design("not an object", "[]", "not a JSON object"),
      design("record of the wrong type", "{\"level1\":7}", "The design of level 1 (\"level1\") is not a record."),
      {"missing picture",
       [](const TempDir& dir) {
         const fs::path copy = resourcesWith(dir, "assets/stages/background.jpg", nullptr);
         for (const char* scaled : {"background@2x.jpg", "background@4x.jpg"}) fs::remove(copy / "assets/stages" / scaled);
         return "--resources " + copy.string();
       },
       0, "missing image \"assets/stages/background.jpg\""},
      {"missing sound",
       [](const TempDir& dir) {
         // Sound switched on, so the menu music is asked for.
         auto on = vimbrel::SaveTable();
         on.sound.boolean = false;
         storeRecord(dir, on.toJson().dump());
         return "--resources " + resourcesWith(dir, "sounds/soundtrack.mp3", nullptr).string();
       },
       0, "sound sounds/soundtrack.mp3 cannot be played"},
      missing("config.json", "cannot read the configuration"),
      {"data folder is a file",
       [](const TempDir& dir) {
         std::ofstream(dir / "file") << "x";
         return "--data-dir " + (dir / "file").string();
       },
       1, "cannot use the data folder"},
      option("unknown option", "--fly", 2, "--fly"),
      option("frames not a number", "--frames many", 2, "--frames needs a whole number"),
      option("empty data folder", "--data-dir ''", 2, "--data-dir needs a value that is not empty"),
      option("no such scene", "--scene nowhere", 2, "unknown scene \"nowhere\""),
      script("script word of megabytes", "100 " + std::string(5 * 1024 * 1024, 'z') + "\n", 2,
             "unknown verb \"zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz...\" (5242880 bytes)"),
      script("script time not a number", "soon tap 1 2\n", 2, "a line starts with a time in ms"),
      script("script number out of range", "100 tap 1e99 2\n", 2, "takes numbers"),
      script("push payload nested deep", "100 push " + nested(20000) + "\n", 0, "push: the extra data nests"),
      script("purchase reply with a huge number", "100 purchase {\"state\":1e400}\n", 0,
             "purchase: the transaction is not valid JSON"),
  };
}

TEST(DamagedInput, EachKindGivesAClearMessageNoCrashAndLosesNothing) {
  for (const Damage& damage : damages()) {
    SCOPED_TRACE(damage.name);
    TempDir dir;
    const std::string extra = damage.prepare(dir);
    std::string output;
    const int status = runGame("--headless --frames 150 --data-dir " + (dir / "data").string() + " --trace " +
                                   (dir / "trace").string() + " " + extra,
                               &output);
    EXPECT_EQ(status, damage.status) << output.substr(0, 2000);
    std::string said = output;
    for (const auto& e : ofType(readTrace(dir / "trace"), "error")) said += "\n" + e.value("message", "");
    EXPECT_NE(said.find(damage.message), std::string::npos) << said.substr(0, 2000);
    EXPECT_LT(output.size(), 20000u) << "a message quotes no damaged text at length";
    damage.nothingLost(dir);
  }
}

}  // namespace
