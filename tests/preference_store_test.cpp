#include "engine/storage/preference_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/trace/trace.h"

namespace {

namespace fs = std::filesystem;
using engine::PreferenceStore;

class PreferenceStoreTest : public ::testing::Test {
 protected:
  PreferenceStoreTest() {
    std::string pattern = (fs::temp_directory_path() / "vimbrel-store-XXXXXX").string();
    if (::mkdtemp(pattern.data())) folder_ = pattern;
    trace_.keepInMemory(true);
  }
  ~PreferenceStoreTest() override {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  void SetUp() override { ASSERT_FALSE(folder_.empty()) << "no temporary folder"; }

  std::unique_ptr<PreferenceStore> openStore() {
    std::string error;
    auto store = PreferenceStore::open(storeFile(), trace_, &error);
    EXPECT_TRUE(store) << error;
    return store;
  }

  fs::path storeFile() const { return folder_ / "documents" / "preferences.sqlite3"; }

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

}  // namespace
