#include "engine/storage/preference_store.h"

#include "engine/storage/browser_storage.h"

#include <sqlite3.h>

#include <climits>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/trace/trace.h"

namespace engine {
namespace {

// Another process holding the database (a second copy of the game, a backup
// tool) gets this long before a statement gives up; the engine then says so
// and tries again rather than taking a busy store for a damaged one.
constexpr int kBusyTimeoutMs = 2000;

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS preferences("
    "key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)";
constexpr const char* kSelectValue = "SELECT value FROM preferences WHERE key = ?1";
constexpr const char* kUpsertValue =
    "INSERT INTO preferences(key, value) VALUES(?1, ?2) "
    "ON CONFLICT(key) DO UPDATE SET value = excluded.value";
constexpr const char* kDeleteKey = "DELETE FROM preferences WHERE key = ?1";
constexpr const char* kSelectKeys = "SELECT key FROM preferences ORDER BY key";

std::string quoted(const std::filesystem::path& file) {
  return "\"" + file.string() + "\"";
}

// Puts a statement back to its unbound, unstepped state on every way out, so
// the next call starts clean whatever happened in this one.
class StatementReset final {
 public:
  explicit StatementReset(sqlite3_stmt* statement) : statement_(statement) {}
  ~StatementReset() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  StatementReset(const StatementReset&) = delete;
  StatementReset& operator=(const StatementReset&) = delete;

 private:
  sqlite3_stmt* statement_ = nullptr;
};

bool bindText(sqlite3_stmt* statement, int index, std::string_view text) {
  if (text.size() > static_cast<std::size_t>(INT_MAX)) return false;
  return sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()),
                           SQLITE_TRANSIENT) == SQLITE_OK;
}

std::string columnText(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  const int bytes = sqlite3_column_bytes(statement, column);
  return text ? std::string(text, static_cast<std::size_t>(bytes)) : std::string();
}

}  // namespace

struct PreferenceStore::Impl {
  std::filesystem::path file;
  Trace* trace = nullptr;
  sqlite3* db = nullptr;
  sqlite3_stmt* select = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* erase = nullptr;
  sqlite3_stmt* listKeys = nullptr;
  sqlite3_stmt* begin = nullptr;
  sqlite3_stmt* commit = nullptr;
  sqlite3_stmt* rollback = nullptr;
  std::string integrityProblem;

  Impl() = default;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  ~Impl() {
    for (sqlite3_stmt* statement : {select, upsert, erase, listKeys, begin, commit, rollback}) {
      sqlite3_finalize(statement);
    }
    sqlite3_close(db);
  }

  std::string lastError() const { return db ? sqlite3_errmsg(db) : "out of memory"; }

  std::string failure(std::string_view what) const {
    return "preference store " + quoted(file) + ": " + std::string(what) + ": " + lastError();
  }

  // SQLite's quick check: every page is read and its structure checked (not
  // the index contents, which take far longer). Its first complaint, if any,
  // goes to `integrityProblem`; the result code says whether it could run.
  int quickCheck() {
    sqlite3_stmt* check = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &check, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(check);
    if (rc == SQLITE_ROW) {
      const std::string verdict = columnText(check, 0);
      if (verdict != "ok") integrityProblem = verdict.substr(0, 200);
      rc = SQLITE_OK;
    }
    sqlite3_finalize(check);
    return rc;
  }

  bool stepDone(sqlite3_stmt* statement) {
    const StatementReset reset(statement);
    return sqlite3_step(statement) == SQLITE_DONE;
  }

  void rollbackIfOpen() {
    if (!sqlite3_get_autocommit(db)) stepDone(rollback);
  }
};

PreferenceStore::PreferenceStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

PreferenceStore::~PreferenceStore() = default;

std::unique_ptr<PreferenceStore> PreferenceStore::open(const std::filesystem::path& file,
                                                       Trace& trace, std::string* error,
                                                       StoreProblem* problem) {
  auto fail = [&](StoreProblem kind, const std::string& message) -> std::unique_ptr<PreferenceStore> {
    if (error) *error = message;
    if (problem) *problem = kind;
    return nullptr;
  };
  if (problem) *problem = StoreProblem::None;

  std::error_code ec;
  if (file.has_parent_path()) {
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) {
      return fail(StoreProblem::Unusable, "cannot create the folder of the preference store " +
                                              quoted(file) + ": " + ec.message());
    }
  }

  auto impl = std::make_unique<Impl>();
  impl->file = file;
  impl->trace = &trace;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(file.c_str(), &impl->db, flags, nullptr) != SQLITE_OK) {
    return fail(StoreProblem::Unusable,
                "cannot open the preference store " + quoted(file) + ": " + impl->lastError());
  }
  sqlite3_busy_timeout(impl->db, kBusyTimeoutMs);

  // What a failed statement says about the file: busy and locked are another
  // process at work, never damage.
  auto kindOf = [](int rc) {
    switch (rc & 0xff) {
      case SQLITE_BUSY:
      case SQLITE_LOCKED: return StoreProblem::Busy;
      case SQLITE_NOTADB:
      case SQLITE_CORRUPT:
      case SQLITE_ERROR:  // a table of the same name but another shape
        return StoreProblem::Damaged;
      default: return StoreProblem::Unusable;
    }
  };
  const std::string cannotUse = "cannot use " + quoted(file) + " as the preference store: ";
  auto failWith = [&](int rc) {
    const StoreProblem kind = kindOf(rc);
    const std::string cause = kind == StoreProblem::Busy
                                  ? "it is in use by another program (" + impl->lastError() + ")"
                                  : impl->lastError();
    return fail(kind, cannotUse + cause);
  };

  // SQLite reads the file only on first use, so a file that is not a database
  // shows here, at the first statement, rather than at sqlite3_open_v2.
  for (const char* sql : {"PRAGMA synchronous = FULL", kCreateTable}) {
    if (const int rc = sqlite3_exec(impl->db, sql, nullptr, nullptr, nullptr); rc != SQLITE_OK) {
      return failWith(rc);
    }
  }
  if (const int rc = impl->quickCheck(); rc != SQLITE_OK) return failWith(rc);
  if (!impl->integrityProblem.empty()) {
    return fail(StoreProblem::Damaged, cannotUse + "its integrity check fails (" +
                                           impl->integrityProblem + ")");
  }
  // A table of the same name but another shape (no unique key) fails here.
  for (auto [sql, statement] : {std::pair{kSelectValue, &impl->select}, std::pair{kUpsertValue, &impl->upsert},
                                std::pair{kDeleteKey, &impl->erase}, std::pair{kSelectKeys, &impl->listKeys},
                                std::pair{"BEGIN IMMEDIATE", &impl->begin}, std::pair{"COMMIT", &impl->commit},
                                std::pair{"ROLLBACK", &impl->rollback}}) {
    if (const int rc = sqlite3_prepare_v2(impl->db, sql, -1, statement, nullptr); rc != SQLITE_OK) {
      return failWith(rc);
    }
  }
  return std::unique_ptr<PreferenceStore>(new PreferenceStore(std::move(impl)));
}

std::optional<std::string> PreferenceStore::get(std::string_view key, std::string* error) const {
  Impl& s = *impl_;
  const StatementReset reset(s.select);
  if (!bindText(s.select, 1, key)) {
    const std::string message = s.failure("cannot look up a key");
    s.trace->error(message);
    if (error) *error = message;
    return std::nullopt;
  }
  const int rc = sqlite3_step(s.select);
  if (rc == SQLITE_ROW) return columnText(s.select, 0);
  if (rc != SQLITE_DONE) {
    const std::string message = s.failure("cannot read key \"" + std::string(key) + "\"");
    s.trace->error(message);
    if (error) *error = message;
  }
  return std::nullopt;
}

bool PreferenceStore::set(std::string_view key, std::string_view value) {
  Impl& s = *impl_;
  const std::string what = "cannot store key \"" + std::string(key) + "\"";
  if (!s.stepDone(s.begin)) {
    s.trace->error(s.failure(what));
    return false;
  }
  bool stored = false;
  {
    const StatementReset reset(s.upsert);
    stored = bindText(s.upsert, 1, key) && bindText(s.upsert, 2, value) &&
             sqlite3_step(s.upsert) == SQLITE_DONE;
  }
  if (stored) stored = s.stepDone(s.commit);
  if (!stored) {
    // Read the message before the rollback replaces it.
    const std::string message = s.failure(what);
    s.rollbackIfOpen();
    s.trace->error(message);
    return false;
  }
  s.trace->write("store", {{"key", std::string(key)}});
  keepWritesInBrowser();
  return true;
}

bool PreferenceStore::remove(std::string_view key) {
  Impl& s = *impl_;
  bool removed = false;
  {
    const StatementReset reset(s.erase);
    removed = bindText(s.erase, 1, key) && sqlite3_step(s.erase) == SQLITE_DONE;
  }
  if (!removed) {
    s.trace->error(s.failure("cannot remove key \"" + std::string(key) + "\""));
    return false;
  }
  s.trace->write("store", {{"key", std::string(key)}, {"removed", true}});
  return true;
}

std::vector<std::string> PreferenceStore::keys() const {
  Impl& s = *impl_;
  std::vector<std::string> out;
  const StatementReset reset(s.listKeys);
  int rc = sqlite3_step(s.listKeys);
  for (; rc == SQLITE_ROW; rc = sqlite3_step(s.listKeys)) out.push_back(columnText(s.listKeys, 0));
  if (rc != SQLITE_DONE) s.trace->error(s.failure("cannot list the keys"));
  return out;
}

const std::filesystem::path& PreferenceStore::file() const {
  return impl_->file;
}

}  // namespace engine
