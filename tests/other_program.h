// Another program with the store's file open, as a second copy of the game or
// a backup tool would have it: it may hold the store while the game works.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

namespace testing_support {

class OtherProgram final {
 public:
  explicit OtherProgram(const std::filesystem::path& file) {
    EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK);
  }
  ~OtherProgram() { sqlite3_close(db_); }
  OtherProgram(const OtherProgram&) = delete;
  OtherProgram& operator=(const OtherProgram&) = delete;

  void run(const char* sql) {
    EXPECT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  }
  void hold() { run("BEGIN EXCLUSIVE"); }
  void release() { run("COMMIT"); }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace testing_support
