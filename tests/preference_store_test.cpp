/*
 * Runs a key/value store over a real SQLite file in a temporary folder and checks what ends up on
 * disk as well as what the store answers. The fixture supplies the paths, an event trace kept in
 * memory and a second reader of the database. Most tests write through one store, then look
 * through a reopened store or that reader. The locking tests let another program hold the file, so
 * that changes queue up, and then follow the queue out through a retry, a later write, or a JSON
 * file picked up at the next open.
 */
#include "engine/storage/preference_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "engine/trace/trace.h"
#include "other_program.h"

namespace {

namespace fs = std::filesystem;
using engine::PreferenceStore;

using testing_support::OtherProgram;

class PreferenceStoreTest : public ::testing::Test {
 protected:
  // mkdtemp overwrites the X's in place, hence the mutable string. If it fails, folder_ stays
  // empty and SetUp stops the test before its body runs.
  PreferenceStoreTest() {
    std::string pattern = (fs::temp_directory_path() / "vimbrel-store-XXXXXX").string();
    if (::mkdtemp(pattern.data())) folder_ = pattern;
    trace_.keepInMemory(true);
  }
  // Stores are locals of the test bodies, so they are closed before the folder goes. The
  // error_code overload reports failure without throwing out of a destructor.
  ~PreferenceStoreTest() override {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  void SetUp() override { ASSERT_FALSE(folder_.empty()) << "no temporary folder"; }

  // A failed open is recorded but still returns null, so callers assert the pointer before using
  // it. Nothing here creates the "documents" folder: opening the store has to.
  std::unique_ptr<PreferenceStore> openStore() {
    std::string error;
    auto store = PreferenceStore::open(storeFile(), trace_, &error);
    EXPECT_TRUE(store) << error;
    return store;
  }

  fs::path storeFile() const { return folder_ / "documents" / "preferences.sqlite3"; }
  fs::path unsavedFile() const {
    return folder_ / "documents" / "preferences.sqlite3.unsaved.json";
  }

  // What is in the database itself, read by a connection of its own.
  std::optional<std::string> inDatabase(const std::string& key) {
    // A separate trace keeps the reader's events out of trace_, whose errors and stores the tests
    // count.
    engine::Trace quiet;
    std::string error;
    auto reader = PreferenceStore::open(storeFile(), quiet, &error);
    EXPECT_TRUE(reader) << error;
    return reader ? reader->get(key) : std::nullopt;
  }

  // Counts over the whole test so far; a test that loops takes the count beforehand and compares
  // the difference.
  std::size_t errorsSaying(const std::string& part) const {
    std::size_t n = 0;
    for (const auto& e : trace_.eventsOfType("error")) {
      if (e.value("message", "").find(part) != std::string::npos) ++n;
    }
    return n;
  }

  std::size_t storesOf(const std::string& key) const {
    std::size_t n = 0;
    for (const auto& e : trace_.eventsOfType("store")) n += e.value("key", "") == key ? 1 : 0;
    return n;
  }

  fs::path folder_;
  engine::Trace trace_;
};

TEST_F(PreferenceStoreTest, StoresReplacesRemovesAndSurvivesReopening) {
  {
    auto store = openStore();
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->set("saveTableFile", R"({"lives":{"number":5}})"));
    EXPECT_TRUE(store->set("levelDesignFile", "{}"));
    EXPECT_TRUE(store->set("saveTableFile", R"({"lives":{"number":4}})"));
    EXPECT_TRUE(store->set("gone", "1"));
    EXPECT_TRUE(store->remove("gone"));
    EXPECT_TRUE(store->remove("never there"));
  }
  // The first store closed with its scope, so these answers come from the file. The keys come back
  // sorted: "levelDesignFile" was stored second but is listed first.
  auto store = openStore();
  ASSERT_TRUE(store);
  EXPECT_EQ(store->get("saveTableFile"), R"({"lives":{"number":4}})");
  EXPECT_EQ(store->keys(), (std::vector<std::string>{"levelDesignFile", "saveTableFile"}));

  std::string error;
  EXPECT_FALSE(store->get("gone", &error));
  EXPECT_TRUE(error.empty()) << "a missing key is not a read failure: " << error;
}

TEST_F(PreferenceStoreTest, KeysAndValuesReachTheDatabaseVerbatim) {
  // Text that would change the statement if it were pasted into SQL.
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"it's", "'); DROP TABLE preferences; --"},
      {"\"quoted\"", "a \"double\" and a 'single' quote"},
      {"x' OR '1'='1", ""},
      {std::string("nul\0inside", 10), std::string("value\0with nul", 14)},
      {"l\u00e9vel \u2603", "\u00fcml\u00e4ut"},
  };
  {
    // The explicit lengths 10 and 14 carry the text past its embedded nul; without them the key
    // would end at "nul". The empty value must come back as present and empty, not as a missing
    // key.
    auto store = openStore();
    ASSERT_TRUE(store);
    for (const auto& [key, value] : pairs) EXPECT_TRUE(store->set(key, value)) << key;
  }
  auto store = openStore();
  ASSERT_TRUE(store);
  for (const auto& [key, value] : pairs) EXPECT_EQ(store->get(key), value) << key;
  EXPECT_EQ(store->keys().size(), pairs.size());
  EXPECT_FALSE(store->get("x"));
}

TEST_F(PreferenceStoreTest, EachStoreIsTracedByKeyWithoutTheValue) {
  auto store = openStore();
  ASSERT_TRUE(store);
  store->set("receipt", "secret-purchase-token");
  // Both values contain "secret", so one search of each event catches either of them.
  store->set("receipt", "another-secret");

  const auto stores = trace_.eventsOfType("store");
  ASSERT_EQ(stores.size(), 2u);
  for (const auto& event : stores) {
    EXPECT_EQ(event.value("key", ""), "receipt");
    EXPECT_EQ(event.dump().find("secret"), std::string::npos) << event.dump();
  }
  EXPECT_TRUE(trace_.eventsOfType("error").empty());
}

TEST_F(PreferenceStoreTest, OpeningSomethingThatIsNotAStoreFailsCleanly) {
  const fs::path notADatabase = folder_ / "notes.txt";
  // The file must not be empty, because SQLite accepts a zero-length file as a new database.
  const std::string text(4096, 'n');
  std::ofstream(notADatabase, std::ios::binary) << text;
  const fs::path aFolder = folder_ / "folder";
  fs::create_directory(aFolder);

  for (const fs::path& file : {notADatabase, aFolder}) {
    std::string error;
    EXPECT_FALSE(PreferenceStore::open(file, trace_, &error)) << file;
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
  }
  // The foreign file is left as it was.
  std::ifstream in(notADatabase, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
}

TEST_F(PreferenceStoreTest,
       WhileAnotherProgramHoldsTheStoreChangesWaitAndTheLatestIsStoredOnceFree) {
  // A program that writes keeps others from writing; one that holds the
  // store whole keeps them from reading too.
  for (const char* hold : {"BEGIN IMMEDIATE", "BEGIN EXCLUSIVE"}) {
    SCOPED_TRACE(hold);
    auto store = openStore();
    ASSERT_TRUE(store);
    // Resets what the first pass left behind: by the second, "record" is "3" and "new" exists.
    ASSERT_TRUE(store->set("record", "1"));
    ASSERT_TRUE(store->set("gone", "g"));
    ASSERT_TRUE(store->remove("new"));
    OtherProgram other(storeFile());
    other.run(hold);
    const std::size_t saidBefore = errorsSaying("in use by another program");
    const std::size_t storedBefore = storesOf("record");

    EXPECT_TRUE(store->set("record", "2"));
    EXPECT_TRUE(store->set("new", "n"));
    EXPECT_TRUE(store->set("record", "3"));
    EXPECT_TRUE(store->remove("gone"));
    EXPECT_TRUE(store->waiting());
    // The store answers with what waits, as if it were written.
    EXPECT_EQ(store->get("record"), "3");
    EXPECT_FALSE(store->get("gone"));
    // Listing keys needs a read of the database, which BEGIN EXCLUSIVE blocks. Under BEGIN
    // IMMEDIATE the stored keys are combined with the queue: "new" appears and "gone" drops out.
    if (std::string(hold) == "BEGIN IMMEDIATE") {
      EXPECT_EQ(store->keys(), (std::vector<std::string>{"new", "record"}));
    }
    EXPECT_FALSE(store->retryWaiting());
    EXPECT_FALSE(store->retryWaiting());
    EXPECT_EQ(errorsSaying("in use by another program") - saidBefore, 1u)
        << "said once, not at every try";

    other.release();
    EXPECT_TRUE(store->retryWaiting());
    EXPECT_FALSE(store->waiting());
    EXPECT_EQ(inDatabase("record"), "3");
    EXPECT_EQ(inDatabase("new"), "n");
    EXPECT_FALSE(inDatabase("gone"));
    // "2" was replaced by "3" while queued, so it leaves no event. In the first pass the count
    // goes from 1 to 2, in the second from 3 to 4.
    EXPECT_EQ(storesOf("record") - storedBefore, 1u) << "only the latest of the values that waited";
  }
}

TEST_F(PreferenceStoreTest, ChangeTheStoreRefusesIsFalseAndWhatWaitedIsStillStored) {
  auto store = openStore();
  ASSERT_TRUE(store);
  ASSERT_TRUE(store->set("refused", "old"));
  OtherProgram other(storeFile());
  other.hold();
  ASSERT_TRUE(store->set("record", "waited"));
  other.release();
  // A refusal that is no lock: the store fails for this key alone.
  other.run(
      "CREATE TRIGGER refuse BEFORE INSERT ON preferences WHEN NEW.key = 'refused' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");

  // No retryWaiting is called in this test, yet "record" must still get written. The refused
  // change itself is reported as false and not queued, so waiting() is false afterwards.
  EXPECT_FALSE(store->set("refused", "new"));
  EXPECT_FALSE(store->waiting());
  EXPECT_EQ(store->get("refused"), "old");
  EXPECT_EQ(inDatabase("refused"), "old");
  EXPECT_EQ(inDatabase("record"), "waited");
}

TEST_F(PreferenceStoreTest, ClosingWhileHeldKeepsWhatWaitsForTheNextOpen) {
  auto store = openStore();
  ASSERT_TRUE(store);
  ASSERT_TRUE(store->set("record", "old"));
  ASSERT_TRUE(store->set("gone", "g"));
  OtherProgram other(storeFile());
  other.hold();
  ASSERT_TRUE(store->set("record", "newest"));
  ASSERT_TRUE(store->remove("gone"));
  store.reset();  // closing waits its bounded time, then keeps both changes beside the store
  EXPECT_TRUE(fs::exists(unsavedFile()));
  EXPECT_EQ(errorsSaying("kept in"), 1u);
  other.release();

  store = openStore();
  ASSERT_TRUE(store);
  EXPECT_FALSE(store->waiting());
  // Checked before inDatabase, which opens a store itself and could take up the file.
  EXPECT_FALSE(fs::exists(unsavedFile())) << "stored, so no longer kept";
  EXPECT_EQ(inDatabase("record"), "newest");
  EXPECT_FALSE(inDatabase("gone"));
}

TEST_F(PreferenceStoreTest, UnsavedChangesThatCannotBeUsedAreKeptAsideNotApplied) {
  // Four unusable contents: JSON cut short, an array instead of an object, a value that is not a
  // string, and nothing at all.
  for (const std::string text : {"{\"record\": \"new", "[\"record\"]", R"({"record": 5})", ""}) {
    { ASSERT_TRUE(openStore()); }
    // The store opened and closed just above has created the folder this file is written into.
    std::ofstream(unsavedFile(), std::ios::binary) << text;
    auto store = openStore();
    ASSERT_TRUE(store) << text;
    EXPECT_FALSE(store->get("record")) << text;
    EXPECT_FALSE(fs::exists(unsavedFile())) << text;
    auto aside = unsavedFile();
    aside += ".damaged";
    std::ifstream in(aside, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
    // Clears the way for the next text, so each pass compares its own set-aside file.
    fs::remove(aside);
  }
}

}  // namespace
