/*
 * Checks reading, copying and replacing files against a real temporary folder that is new for each
 * test. Most tests lay out files with plain streams, call one engine function and compare the
 * bytes on disk, so the setup does not depend on the code under test. The failing cases share one
 * rule: the call reports failure, the message names the file, and the old content stays. Several
 * also list the folder, because a replaced file must leave no temporary one beside it.
 */
#include "engine/storage/files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using engine::files::copyFile;
using engine::files::readAll;
using engine::files::readJson;
using engine::files::writeAtomic;
using engine::files::writeJson;

class FilesTest : public ::testing::Test {
 protected:
  FilesTest() {
    std::string pattern = (fs::temp_directory_path() / "vimbrel-files-XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters, so it needs a buffer it can change. On
    // failure the folder stays empty and SetUp stops the test.
    if (::mkdtemp(pattern.data())) folder_ = pattern;
  }
  ~FilesTest() override {
    std::error_code ec;
    // One test takes away the write permission, and without it the folder's files could not be
    // removed. The error codes keep the destructor from throwing.
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(folder_, ec);
  }

  // A fatal check cannot be used in a constructor, so the folder is checked here; a failure keeps
  // the test body from running.
  void SetUp() override { ASSERT_FALSE(folder_.empty()) << "no temporary folder"; }

  fs::path path(const std::string& name) const { return folder_ / name; }

  static void putFile(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary);
    out << bytes;
  }

  static std::string fileBytes(const fs::path& file) {
    // Binary mode keeps the bytes as they are. A file that does not open reads as an empty string.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Everything in the folder, so a test can tell that no temporary file is left.
  std::vector<std::string> entries() const {
    // The order of a directory listing is not defined, so callers compare it only with lists of
    // one name.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  fs::path folder_;
};

// Bytes that a text-mode or string-based copy would get wrong.
std::string awkwardBytes() {
  using namespace std::string_literals;
  // The s suffix keeps the length of the literal. Without it the string would end at the first
  // zero byte, as "head".
  std::string bytes = "head\0mid\r\n\xff\xfe\x80 tail\0"s;
  // 7919 is odd, so the products run through all 256 byte values before repeating: 0, 239, 222 and
  // so on.
  for (int i = 0; i < 200000; ++i) bytes.push_back(static_cast<char>((i * 7919) % 256));
  return bytes;
}

TEST_F(FilesTest, WriteAtomicCreatesFoldersAndReplacesWholeFile) {
  const fs::path file = path("a/b/design.json");
  std::string error;
  ASSERT_TRUE(writeAtomic(file, "a long first version", &error)) << error;
  // Shorter than the first version, so a file overwritten in place without being cut would still
  // show the old tail.
  ASSERT_TRUE(writeAtomic(file, "short", &error)) << error;

  EXPECT_EQ(fileBytes(file), "short");
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(file.parent_path())) {
    left.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{"design.json"});
}

TEST_F(FilesTest, WriteAtomicKeepsOldFileWhenWritingFails) {
  const fs::path file = path("design.json");
  putFile(file, "old design");

  // A file size limit makes write() fail half-way, as a full disk would.
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process. Ignored, it lets write() return an error that the code
  // can report.
  const auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Only the soft limit is lowered, since an ordinary process may raise it again up to the hard
  // one. 4096 of the 100000 bytes fit, so the failure comes after a part was written.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  // The result is kept and checked only after the limit and the handler are restored, so that a
  // failing check cannot leave them in force for later tests.
  const bool written = writeAtomic(file, std::string(100000, 'x'), &error);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previousHandler);

  EXPECT_FALSE(written);
  EXPECT_NE(error.find(file.string()), std::string::npos) << error;
  EXPECT_EQ(fileBytes(file), "old design");
  EXPECT_EQ(entries(), std::vector<std::string>{"design.json"});
}

TEST_F(FilesTest, WriteAtomicKeepsTargetWhenRenameFails) {
  // A folder in the way cannot be replaced by a file.
  const fs::path target = path("design.json");
  fs::create_directory(target);
  // Makes the folder non-empty, and gives the test something to find unchanged afterwards.
  putFile(target / "inside", "kept");

  std::string error;
  EXPECT_FALSE(writeAtomic(target, "new", &error));
  EXPECT_NE(error.find(target.string()), std::string::npos) << error;
  EXPECT_EQ(fileBytes(target / "inside"), "kept");
  EXPECT_EQ(entries(), std::vector<std::string>{"design.json"});
}

TEST_F(FilesTest, WriteAtomicKeepsOldFileInUnwritableFolder) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  const fs::path file = path("design.json");
  putFile(file, "old design");
  // Without write permission no new file can be created in the folder, so no temporary file can be
  // made, while the old one can still be read.
  fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);

  std::string error;
  EXPECT_FALSE(writeAtomic(file, "new design", &error));
  EXPECT_NE(error.find(file.string()), std::string::npos) << error;
  EXPECT_EQ(fileBytes(file), "old design");
}

TEST_F(FilesTest, CopyFileCopiesRawBytesOverALongerFile) {
  const std::string bytes = awkwardBytes();
  putFile(path("source"), bytes);
  // The source has 19 + 200000 bytes, so a copy that did not cut the longer destination would
  // leave about 100000 bytes of the old content.
  putFile(path("copy"), std::string(300000, 'o'));

  std::string error;
  ASSERT_TRUE(copyFile(path("source"), path("copy"), &error)) << error;
  EXPECT_EQ(fileBytes(path("copy")), bytes);
  EXPECT_EQ(readAll(path("copy"), &error), bytes);
}

TEST_F(FilesTest, CopyFileFromMissingSourceNamesItAndKeepsDestination) {
  putFile(path("copy"), "old copy");
  std::string error;
  EXPECT_FALSE(copyFile(path("missing.json"), path("copy"), &error));
  EXPECT_NE(error.find(path("missing.json").string()), std::string::npos) << error;
  EXPECT_EQ(fileBytes(path("copy")), "old copy");
}

TEST_F(FilesTest, ReadAllOfAMissingFileOrAFolderNamesIt) {
  // The folder exists but has no bytes to read, so it must fail as the missing file does.
  for (const fs::path& file : {path("missing"), folder_}) {
    std::string error;
    EXPECT_FALSE(readAll(file, &error));
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
  }
}

TEST_F(FilesTest, ReadAllReadsOnlyRegularFilesUpToItsLimit) {
  const fs::path ten = path("ten");
  std::ofstream(ten) << "0123456789";
  std::string error;
  EXPECT_EQ(readAll(ten, &error, 10), "0123456789") << "a file of exactly the limit is read";
  EXPECT_FALSE(readAll(ten, &error, 9));
  EXPECT_NE(error.find("more than 9 bytes"), std::string::npos) << error;
  // A pipe no program writes and a device that never ends: refused at once.
  const fs::path pipe = path("pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  for (const auto& [file, kind] : {std::pair{pipe, "a pipe"}, std::pair{fs::path("/dev/zero"), "a device"}}) {
    EXPECT_FALSE(readAll(file, &error));
    EXPECT_NE(error.find(std::string("it is ") + kind + ", not a regular file"), std::string::npos) << error;
  }
}

TEST_F(FilesTest, ReadJsonOfABrokenFileNamesFileAndPlace) {
  struct Case {
    std::string text;
    std::string place;  // part of the message that says where or what
  };
  const std::vector<Case> cases = {
      {"{\n  \"level1\": {\n    \"circleCount\": 1,\n  oops\n}", "line 4"},
      {"{\"level1\": [1, 2", "end of input"},
      {"", "empty"},
      {"{\"name\": \"\xff\"}", "UTF-8"},
  };
  for (const Case& c : cases) {
    putFile(path("design.json"), c.text);
    std::string error;
    EXPECT_FALSE(readJson(path("design.json"), &error)) << c.text;
    EXPECT_NE(error.find(path("design.json").string()), std::string::npos) << error;
    EXPECT_NE(error.find(c.place), std::string::npos) << error;
    // The JSON library starts its messages with this prefix, which must not reach the reader of
    // the error.
    EXPECT_EQ(error.find("[json.exception"), std::string::npos) << error;
  }
}

TEST_F(FilesTest, WriteJsonReadsBackAndRefusesInvalidText) {
  const nlohmann::json design = {{"level1", {{"circleCount", 2}, {"name", "l\u00e9vel"}}}};
  std::string error;
  ASSERT_TRUE(writeJson(path("design.json"), design, &error)) << error;
  // Compared as parsed values, so spacing and key order in the file do not matter.
  EXPECT_EQ(readJson(path("design.json"), &error), design);

  // A string that is not UTF-8 is refused whole; the old file stays.
  EXPECT_FALSE(writeJson(path("design.json"), {{"name", "\xff"}}, &error));
  EXPECT_NE(error.find(path("design.json").string()), std::string::npos) << error;
  EXPECT_EQ(readJson(path("design.json"), &error), design);
}

}  // namespace
