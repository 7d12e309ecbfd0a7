// Preference store: a key-value store of text values (each the JSON text of
// one table) in a SQLite database file, table
// preferences(key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL).
// Every store is one transaction, so a crash leaves the old value or the new
// one, never a mix. Keys and values only ever reach SQL as bound parameters.
// Depends on: SQLite (in the .cpp only), runtime/trace.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Trace;

/// Why a store could not be opened: only a damaged one may be put aside.
enum class StoreProblem {
  None,
  /// Another process holds the database (a second copy of the game, a backup
  /// tool); the file is good and the open may be tried again.
  Busy,
  /// The file is no database, fails its integrity check, or holds a table of
  /// the same name but another shape.
  Damaged,
  /// Anything else: no permission, a full disk, a read-only folder.
  Unusable,
};

class PreferenceStore final {
 public:
  /// Opens the store in `file`, creating its folder, the file and the table as
  /// needed, and checks the database's integrity (SQLite's quick check).
  /// Waits a bounded time for a store held by another process. Null, with
  /// `error` naming the file and the cause and `problem` (if given) its kind,
  /// when the store cannot be used. `trace` must outlive the store: every
  /// store writes {"type":"store","key":...} to it (never the value), and
  /// every failure a diagnostic.
  static std::unique_ptr<PreferenceStore> open(const std::filesystem::path& file, Trace& trace,
                                               std::string* error, StoreProblem* problem = nullptr);

  ~PreferenceStore();
  PreferenceStore(const PreferenceStore&) = delete;
  PreferenceStore& operator=(const PreferenceStore&) = delete;

  /// The value under `key`; nothing when the key was never stored. When the
  /// database cannot be read, also nothing, and `error` (if given) is set, so
  /// a caller can tell "never stored" from "could not read".
  std::optional<std::string> get(std::string_view key, std::string* error = nullptr) const;
  /// Stores `value` under `key`, replacing what was there, in one transaction.
  /// False when the store failed; the old value is then untouched.
  bool set(std::string_view key, std::string_view value);
  /// Removes `key`; true when it is gone afterwards (also when it never was).
  bool remove(std::string_view key);
  /// Every stored key, in ascending byte order.
  std::vector<std::string> keys() const;

  const std::filesystem::path& file() const;

 private:
  struct Impl;
  explicit PreferenceStore(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
