// Damaged input of every kind, through the real binary: a stored record, the
// store itself, the design file, missing pictures, sounds and configuration,
// an unusable data folder, bad options, script lines and services' answers.
// Each gives a clear message, never a crash or a hang, and loses nothing:
// what was damaged is kept as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>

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

// Arrays within arrays, as "[[]]" for a depth of 2. The text is valid JSON, so its depth is the
// one thing wrong with it.
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Opens the store at the path the game is given, for use before and after a run. A failure is
// reported with its reason and gives null, so callers check the result. Each caller declares its
// trace before the store, so the trace is destroyed after it.
std::unique_ptr<engine::PreferenceStore> openStore(const TempDir& dir, engine::Trace& trace) {
  std::string error;
  auto store = engine::PreferenceStore::open(dir / "data" / "preferences.sqlite3", trace, &error);
  EXPECT_TRUE(store) << error;
  return store;
}

// Plants a record as if an earlier run had saved it. The text goes in unchecked, which is how
// damaged records get there. A failed assertion leaves just this helper, and the failure still
// counts against the test.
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
  // parse() throws on broken JSON, so a record still damaged under the ordinary key fails here as
  // well.
  EXPECT_TRUE(nlohmann::json::parse(*now).is_object()) << "the game went on with a usable record";
}

// A copy of the shipped resources with one file replaced (or removed when
// `content` is null).
fs::path resourcesWith(const TempDir& dir, const std::string& file, const std::string* content) {
  // Works on a full copy, so that the shipped resources are not touched and the rest of the game's
  // files are there as usual.
  const fs::path copy = dir / "resources";
  fs::copy(VIMBREL_SOURCE_RESOURCES, copy, fs::copy_options::recursive);
  fs::remove(copy / file);
  // Null and an empty string differ: null leaves the file missing, while an empty string makes an
  // empty file. Binary mode keeps the bytes exactly as given.
  if (content) std::ofstream(copy / file, std::ios::binary) << *content;
  return copy;
}

// One kind of damage and what the game should make of it. The test calls `prepare` on a fresh
// folder, runs the game with the arguments it returns, compares status and message, and calls
// `nothingLost` last.
struct Damage {
  std::string name;
  // Prepares the folder and returns the arguments after the common ones.
  std::function<std::string(const TempDir&)> prepare;
  // 0 where the game goes on in spite of the damage, 1 for a data folder it cannot use, 2 for
  // options or script lines it refuses.
  int status;            // the exit status expected
  // Empty where the game need not say a thing; such a case rests on the status and on
  // `nothingLost`.
  std::string message;   // part of a diagnostic (in the trace) or of the output
  // Does nothing by default, for cases that put no data at risk.
  std::function<void(const TempDir&)> nothingLost = [](const TempDir&) {};
};

// Builds the table of cases. The small lambdas at the top each make one family of them; cases that
// fit no family are written out in the list. The stored functions run after this one has returned,
// so they capture their texts and helpers by value.
std::vector<Damage> damages() {
  // Apart from its depth this is a good record with 3 lives, so the refusal must come from the
  // nesting.
  const std::string deep = "{\"lives\":{\"number\":3},\"later\":" + nested(30000) + "}";
  // The largest double is about 1.8e308, so 1e400 has no finite value and the parser rejects the
  // whole text.
  const std::string huge = "{\"coins\":{\"number\":1e400}}";
  // A million digits are well-formed as a number, but far beyond the range of a double.
  const std::string digits = std::string(1000000, '7');
  // Valid JSON of a little over 2 MiB, refused for its length alone.
  const std::string longString = "{\"later\":\"" + std::string(2 * 1024 * 1024, 'x') + "\"}";
  // A damaged record in the store: the game is run on it with no further arguments, must exit with
  // 0, and must have put the old text aside unchanged.
  auto record = [](std::string text, std::string message) {
    return Damage{"record " + message,
                  [text](const TempDir& dir) {
                    storeRecord(dir, text);
                    return std::string();
                  },
                  0, message, [text](const TempDir& dir) { recordKeptAside(dir, text); }};
  };
  // A damaged design file in a copy of the resources, with level 1 as the scene so that the design
  // is really needed. Afterwards the file must hold the same bytes as before.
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
  // A file taken out of a copy of the resources, with room for more arguments that make the game
  // ask for it.
  auto missing = [](std::string file, std::string message, std::string more = "") {
    return Damage{"missing " + file,
                  [file, more](const TempDir& dir) {
                    return "--resources " + resourcesWith(dir, file, nullptr).string() + " " + more;
                  },
                  0, message};
  };
  // Nothing to prepare, just arguments. They follow the common ones on the command line, so the
  // empty data folder is given after a good one.
  auto option = [](std::string name, std::string args, int status, std::string message) {
    return Damage{name, [args](const TempDir&) { return args; }, status, message};
  };
  // Writes the lines to a script file and has the game play it. Bad lines end the run with 2,
  // whereas bad data inside a well-formed push or purchase is reported and the game goes on with
  // 0.
  auto script = [](std::string name, std::string lines, int status, std::string message) {
    return Damage{name,
                  [lines](const TempDir& dir) {
                    std::ofstream(dir / "script") << lines;
                    return "--script " + (dir / "script").string();
                  },
                  status, message};
  };
  // Left open on purpose: the case that uses it adds the count and the closing braces.
  const std::string levelOne = "{\"level1\":{\"circleCount\":";
  // The lives stored now; the record is read as the next start reads it.
  auto storedLives = [](const TempDir& dir) {
    engine::Trace trace;
    auto store = openStore(dir, trace);
    const auto text = store ? store->get(vimbrel::kSaveTableKey) : std::nullopt;
    std::string problem;
    bool usedDefaults = false;
    // A missing record is read as empty text, the same input as in the case of the empty record
    // below.
    const vimbrel::SaveTable table = vimbrel::readSaveTable(text.value_or(""), &problem, &usedDefaults);
    EXPECT_EQ(problem, "") << "the next start reads the record as it is";
    return table.lives.number;
  };
  // A record with nothing but its lives. The wide type takes counts beyond the most that the game
  // keeps.
  auto recordWithLives = [](long long lives) {
    return "{\"lives\":{\"number\":" + std::to_string(lives) + "}}";
  };
  // Level 1 of a design file in a copy of the resources; nothing of the
  // build or of play may be a physics error.
  auto noBodyRefused = [](const TempDir& dir) {
    // Searches the errors in the trace for the name of the call that makes a physics body, since a
    // body refused for its size would be reported there while the game still exits with 0.
    for (const auto& e : ofType(readTrace(dir / "trace"), "error")) {
      EXPECT_EQ(e.value("message", "").find("addBody"), std::string::npos) << e.dump();
    }
  };
  // Balls, an explosion and a barrel from 0 to 3 in size, set well apart in one row, with a man
  // away from them. The first ball has a width of 0, which the build has to raise to 1 and report.
  auto tinyPieces = std::string("{\"level1\":{") +
                    "\"circleCount\":3,\"circleInt\":[{\"xposition\":100,\"yposition\":50,\"width\":0,\"height\":1}," +
                    "{\"xposition\":150,\"yposition\":50,\"width\":2,\"height\":2}," +
                    "{\"xposition\":200,\"yposition\":50,\"width\":3,\"height\":3}]," +
                    "\"explosionCount\":1,\"explosionInt\":[{\"xposition\":250,\"yposition\":50,\"width\":1,\"height\":1}]," +
                    "\"donutCount\":1,\"donutInt\":[{\"xposition\":300,\"yposition\":50,\"width\":2,\"height\":2}]," +
                    "\"manCount\":1,\"manInt\":[{\"xposition\":400,\"yposition\":250}]}}";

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
         // The game has not run yet in this folder, so the place for the false store has to be
         // made first.
         fs::create_directories(dir / "data");
         std::ofstream(dir / "data" / "preferences.sqlite3") << "not a database, but a player's file";
         return std::string();
       },
       0, "kept it as preferences.sqlite3.damaged",
       [](const TempDir& dir) {
         // The player's file must be found under its new name with its contents untouched.
         EXPECT_EQ(readFile(dir / "data" / "preferences.sqlite3.damaged"), "not a database, but a player's file");
       }},
      design("truncated", "{\"level1\":{\"circleCount\":1", "is not valid JSON"),
      design("number beyond a double", levelOne + "1e400}}", "is not valid JSON"),
      design("nested deep", "{\"level1\":" + nested(25000) + "}", "nests arrays or objects more than"),
      design("not an object", "[]", "not a JSON object"),
      design("record of the wrong type", "{\"level1\":7}", "The design of level 1 (\"level1\") is not a record."),
      {"missing picture",
       [](const TempDir& dir) {
         // The picture also comes in two larger scales. They are removed as well, so that neither
         // can stand in for the missing one.
         const fs::path copy = resourcesWith(dir, "assets/stages/background.jpg", nullptr);
         for (const char* scaled : {"background@2x.jpg", "background@4x.jpg"}) fs::remove(copy / "assets/stages" / scaled);
         return "--resources " + copy.string();
       },
       0, "missing image \"assets/stages/background.jpg\""},
      {"missing sound",
       [](const TempDir& dir) {
         // Sound switched on, so the menu music is asked for.
         auto on = vimbrel::SaveTable();
         // The stored flag is false when sound is on. The missing file comes to light just when
         // the game tries to play it.
         on.sound.boolean = false;
         storeRecord(dir, on.toJson().dump());
         return "--resources " + resourcesWith(dir, "sounds/soundtrack.mp3", nullptr).string();
       },
       0, "sound sounds/soundtrack.mp3 cannot be played"},
      missing("config.json", "cannot read the configuration"),
      {"data folder is a file",
       [](const TempDir& dir) {
         // An ordinary file stands where the folder should be, so no store can be made under it.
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
      // A grant past the most a counter holds stops at the most, and the next
      // start reads it back rather than resetting it to 5.
      {"push grant past the most lives",
       [recordWithLives](const TempDir& dir) {
         // So close to the most a counter may hold that a single grant passes it.
         storeRecord(dir, recordWithLives(999'999'999));
         // Sent at 100 ms, early in a run of 150 frames, so the grant is taken and saved before
         // the run ends.
         std::ofstream(dir / "script") << "100 push {\"livesx5\": true}\n";
         return "--script " + (dir / "script").string();
       },
       0, "",  // nothing to say: a full count is no fault
       [storedLives](const TempDir& dir) {
         EXPECT_EQ(storedLives(dir), vimbrel::kMostOfACounter);
         // A second start without the script: it reads the full count back and may save it again,
         // and the count must come out the same.
         EXPECT_EQ(runGame("--headless --frames 5 --data-dir " + (dir / "data").string()), 0);
         EXPECT_EQ(storedLives(dir), vimbrel::kMostOfACounter);
       }},
      {"record counter above the most",
       [recordWithLives](const TempDir& dir) {
         // Too high is treated differently from the negative count above: a negative one is damage
         // and is put aside, while this one is brought down to the most and the record stays in
         // use.
         storeRecord(dir, recordWithLives(1'000'000'004));
         return std::string();
       },
       0, "",
       [storedLives](const TempDir& dir) {
         EXPECT_EQ(storedLives(dir), vimbrel::kMostOfACounter) << "held at the most, not reset to 5";
         engine::Trace trace;
         auto store = openStore(dir, trace);
         ASSERT_TRUE(store);
         EXPECT_FALSE(store->get(vimbrel::kDamagedSaveTableKey)) << "no damage to keep aside";
       }},
      // The working copy cannot be made (its place is taken by a folder, as
      // even the superuser cannot write over): the levels play from the
      // shipped designs.
      {"working design copy cannot be written",
       [](const TempDir& dir) {
         // The folder inside keeps this one from being empty, so it cannot be cleared away by a
         // simple remove to make room for the copy.
         fs::create_directories(dir / "data" / "levelDesignFile.json" / "kept");
         return std::string("--scene stages.level1");
       },
       0, "cannot copy the level designs",
       [](const TempDir& dir) {
         // The obstacle must still be there, since the game may not delete what it finds in the
         // data folder.
         EXPECT_TRUE(fs::is_directory(dir / "data" / "levelDesignFile.json" / "kept"));
         // Failing to write the copy is reported, but it must not lead to a second error about
         // designs that cannot be read.
         for (const auto& e : ofType(readTrace(dir / "trace"), "error")) {
           EXPECT_EQ(e.value("message", "").find("level designs could not be read"), std::string::npos);
         }
       }},
      // Resources that would never end, or end far too late.
      {"configuration is a pipe",
       [](const TempDir& dir) {
         const fs::path copy = resourcesWith(dir, "config.json", nullptr);
         // Opening a pipe to read waits until someone opens it to write, and nobody does so here.
         // The game therefore has to look at the kind of file before opening it, or it would hang.
         EXPECT_EQ(::mkfifo((copy / "config.json").c_str(), 0644), 0);
         return "--resources " + copy.string();
       },
       0, "it is a pipe, not a regular file"},
      {"configuration links to an endless device",
       [](const TempDir& dir) {
         const fs::path copy = resourcesWith(dir, "config.json", nullptr);
         // Reading /dev/zero does not come to an end, so reading up to the end of the file would
         // fill the memory. It is reached through a link, so the check has to judge the link's
         // target.
         fs::create_symlink("/dev/zero", copy / "config.json");
         return "--resources " + copy.string();
       },
       0, "it is a device, not a regular file"},
      {"design of 200 MB",
       [](const TempDir& dir) {
         const fs::path copy = resourcesWith(dir, "levelDesignFile.json", nullptr);
         std::ofstream(copy / "levelDesignFile.json") << "{}";
         // Grows the two bytes written above to 209,715,200, far over the limit of 16,777,216, so
         // the size alone must be enough to refuse the file.
         fs::resize_file(copy / "levelDesignFile.json", 200u * 1024 * 1024);  // sparse: no disk used
         return "--scene stages.level1 --resources " + copy.string();
       },
       0, "it is more than 16777216 bytes long",
       [](const TempDir& dir) {
         EXPECT_EQ(fs::file_size(dir / "resources" / "levelDesignFile.json"), 200u * 1024 * 1024);
       }},
      // Pieces drawn tiny still get their bodies; what the build changes is said.
      {"design of tiny balls and barrels",
       [tinyPieces](const TempDir& dir) {
         return "--scene stages.level1 --resources " + resourcesWith(dir, "levelDesignFile.json", &tinyPieces).string();
       },
       0, "circleInt[1].width 0: held at 1", noBodyRefused},
      {"design count beyond its records",
       [](const TempDir& dir) {
         // The count claims 1e12 balls, more than an int can hold, but there is one record. The
         // build has to go by the records present, and it moves that ball from 1e9 to 2000.
         // Messages count records from 1, so the first is circleInt[1].
         const std::string text = "{\"level1\":{\"circleCount\":1e12,\"circleInt\":[{\"xposition\":1e9,"
                                  "\"yposition\":50,\"width\":20,\"height\":20}]}}";
         return "--scene stages.level1 --resources " + resourcesWith(dir, "levelDesignFile.json", &text).string();
       },
       0, "circleInt[1].xposition 1e+09: held at 2000", noBodyRefused},
      // Found by fuzzing: an absent width was built 0 wide, with no body.
      {"design piece without a width",
       [](const TempDir& dir) {
         // The width is left out altogether, which is different from a width of 0. No message is
         // required, so the case rests on no body being refused.
         const std::string text = "{\"level1\":{\"spillCount\":1,\"spillInt\":[{\"xposition\":330,"
                                  "\"yposition\":300,\"height\":20}]}}";
         return "--scene stages.level1 --resources " + resourcesWith(dir, "levelDesignFile.json", &text).string();
       },
       0, "", noBodyRefused},
      // Found by fuzzing: a wrecking ball placed on its anchor had a rod 0 long, with no body.
      {"design wrecking ball on its anchor",
       [](const TempDir& dir) {
         // Ball and anchor share the point 200, 50, so the distance between them, from which the
         // rod gets its length, is 0.
         const std::string text = "{\"level1\":{\"wreckingCount\":1,\"wreckingInt\":[{\"xBass\":200,"
                                  "\"yBass\":50,\"xBall\":200,\"yBall\":50,\"width\":30,\"height\":30}]}}";
         return "--scene stages.level1 --resources " + resourcesWith(dir, "levelDesignFile.json", &text).string();
       },
       0, "", noBodyRefused},
      {"sound file of five bytes",
       [](const TempDir& dir) {
         auto on = vimbrel::SaveTable();
         on.sound.boolean = false;
         storeRecord(dir, on.toJson().dump());
         // The start of an ID3 tag with no sound after it: the file exists and begins like an MP3,
         // so the failure comes from decoding and not from a missing file.
         const std::string tiny = "ID3\x03";
         return "--resources " + resourcesWith(dir, "sounds/soundtrack.mp3", &tiny).string();
       },
       0, "sound sounds/soundtrack.mp3 cannot be played"},
  };
}

// Runs every case through the real binary. The checks do not stop at a failure, so one bad case
// does not hide the others, and the scoped trace puts the name of the case on each failure.
TEST(DamagedInput, EachKindGivesAClearMessageNoCrashAndLosesNothing) {
  for (const Damage& damage : damages()) {
    SCOPED_TRACE(damage.name);
    // A new folder for each case, so no damage carries over to the next.
    TempDir dir;
    const std::string extra = damage.prepare(dir);
    std::string output;
    // The frame count ends a healthy run by itself: 150 frames are 2.5 s of game time, enough for
    // the script lines at 100 ms to play.
    const int status = runGame("--headless --frames 150 --data-dir " + (dir / "data").string() + " --trace " +
                                   (dir / "trace").string() + " " + extra,
                               &output);
    EXPECT_EQ(status, damage.status) << output.substr(0, 2000);
    std::string said = output;
    // A diagnostic may be printed or put in the trace, so both are joined into one text before the
    // search.
    for (const auto& e : ofType(readTrace(dir / "trace"), "error")) said += "\n" + e.value("message", "");
    // An empty message is found in whatever text there is, so cases without one pass here.
    EXPECT_NE(said.find(damage.message), std::string::npos) << said.substr(0, 2000);
    // Matters for the inputs of megabytes: the script word of 5,242,880 letters, say, must be cut
    // short in the message that quotes it.
    EXPECT_LT(output.size(), 20000u) << "a message quotes no damaged text at length";
    damage.nothingLost(dir);
  }
}

}  // namespace
