// Preference store: a key-value store of text values (each the JSON text of
// one table) in a SQLite database file, table
// preferences(key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL).
// Every store is one transaction, so a crash leaves the old value or the new
// one, never a mix. Keys and values only ever reach SQL as bound parameters.
// While another program holds the database (a second copy of the game, a
// backup tool), what is stored waits in memory and is written, latest value
// of each key, once the database is free: no call waits more than a moment,
// and nothing stored is lost. See set() and retryWaiting().
// Depends on: SQLite (in the .cpp only), trace, storage/files and json_text.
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
  /// every failure a diagnostic. What a closed store could not write (see
  /// the destructor) is written here first.
  static std::unique_ptr<PreferenceStore> open(const std::filesystem::path& file, Trace& trace,
                                               std::string* error, StoreProblem* problem = nullptr);

  /// Writes what still waits, waiting a bounded time (about two seconds)
  /// for the database; what is still not written then is kept in a file
  /// beside the store (its name plus ".unsaved.json") that the next open
  /// writes, so quitting while another program holds the store loses nothing.
  ~PreferenceStore();
  PreferenceStore(const PreferenceStore&) = delete;
  PreferenceStore& operator=(const PreferenceStore&) = delete;

  /// The value under `key` (a waiting one first); nothing when the key was
  /// never stored. When the database cannot be read, also nothing, and
  /// `error` (if given) is set, so a caller can tell "never stored" from
  /// "could not read"; `problem` (if given) says whether the database was
  /// only busy.
  std::optional<std::string> get(std::string_view key, std::string* error = nullptr,
                                 StoreProblem* problem = nullptr) const;
  /// Stores `value` under `key`, replacing what was there, in one transaction
  /// with whatever else waits. When another program holds the database the
  /// value waits (get and keys see it) and set is still true. False when the
  /// store failed otherwise; the old value is then untouched.
  bool set(std::string_view key, std::string_view value);
  /// Removes `key`, as set stores a value; true when it is gone or its
  /// removal waits (also when it never was).
  bool remove(std::string_view key);
  /// Every stored key, waiting ones included, in ascending byte order.
  std::vector<std::string> keys() const;

  /// Tries again to write what waits, with a wait short enough for a frame;
  /// true when nothing waits any more. Cheap when nothing waits.
  bool retryWaiting();
  /// Whether stored values or removals wait for the database.
  bool waiting() const;

  const std::filesystem::path& file() const;

 private:
  struct Impl;
  explicit PreferenceStore(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
