#include "engine/storage/preference_store.h"

#include "engine/storage/browser_storage.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <map>
#include <system_error>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/storage/files.h"
#include "engine/storage/json_text.h"
#include "engine/trace/trace.h"

namespace engine {
namespace {

// Another process holding the database (a second copy of the game, a backup
// tool) gets this long before opening gives up; the engine then says so and
// tries again rather than taking a busy store for a damaged one. Closing
// gives what still waits as long before keeping it in the unsaved file.
constexpr int kBusyTimeoutMs = 2000;
// Once open, a statement waits no longer than this: a store called within a
// frame must not hold the frame up. What could not be written waits.
constexpr int kFrameBusyTimeoutMs = 20;

// Beside the store: what a closed store could not write, for the next open.
constexpr const char* kUnsavedSuffix = ".unsaved.json";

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

// What a failed statement says about the file: busy and locked are another
// process at work, never damage.
StoreProblem kindOf(int rc) {
  switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return StoreProblem::Busy;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_ERROR:  // a table of the same name but another shape
      return StoreProblem::Damaged;
    default: return StoreProblem::Unusable;
  }
}

// A value to store, or nothing for a removal.
using Change = std::optional<std::string>;

std::string changesText(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " change" : " changes");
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
  // What is stored but not yet written, by key, because another program held
  // the database; written together, latest change of each key.
  std::map<std::string, Change, std::less<>> waiting;
  // The unsaved file holds changes of a run before that are not yet written.
  bool unsavedFileKept = false;
  // So a store held for long says so once, not at every retry.
  bool saidBusy = false;
  std::string lastRetryFailure;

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

  // The database's settings and table, then its quick check. SQLite reads
  // the file only on first use, so a file that is not a database shows here,
  // at the first statement, rather than at sqlite3_open_v2. SQLITE_OK, or
  // the first result that was not.
  int setUp() {
    for (const char* sql : {"PRAGMA synchronous = FULL", kCreateTable}) {
      if (const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr); rc != SQLITE_OK) return rc;
    }
    return quickCheck();
  }

  // The statements the store runs. A table of the same name but another
  // shape (no unique key) fails here.
  int prepareStatements() {
    for (auto [sql, statement] : {std::pair{kSelectValue, &select}, std::pair{kUpsertValue, &upsert},
                                  std::pair{kDeleteKey, &erase}, std::pair{kSelectKeys, &listKeys},
                                  std::pair{"BEGIN IMMEDIATE", &begin}, std::pair{"COMMIT", &commit},
                                  std::pair{"ROLLBACK", &rollback}}) {
      if (const int rc = sqlite3_prepare_v2(db, sql, -1, statement, nullptr); rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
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

  std::filesystem::path unsavedFile() const {
    auto path = file;
    path += kUnsavedSuffix;
    return path;
  }

  struct Written {
    StoreProblem problem = StoreProblem::None;
    std::string message;  // set on failure
  };

  // Writes every waiting change in one transaction, waiting `busyMs` for the
  // database. On failure nothing is written and everything still waits.
  Written writeWaiting(int busyMs) {
    if (waiting.empty()) return {};
    sqlite3_busy_timeout(db, busyMs);
    const std::string what = waiting.size() == 1
                                 ? "cannot store key \"" + waiting.begin()->first + "\""
                                 : "cannot store " + changesText(waiting.size());
    auto failed = [&](int rc) {
      // Read the message before the rollback replaces it.
      Written out{kindOf(rc), failure(what)};
      rollbackIfOpen();
      sqlite3_busy_timeout(db, kFrameBusyTimeoutMs);
      return out;
    };
    {
      const StatementReset reset(begin);
      if (const int rc = sqlite3_step(begin); rc != SQLITE_DONE) return failed(rc);
    }
    for (const auto& [key, change] : waiting) {
      sqlite3_stmt* statement = change ? upsert : erase;
      const StatementReset reset(statement);
      if (!bindText(statement, 1, key) || (change && !bindText(statement, 2, *change))) {
        return failed(SQLITE_TOOBIG);
      }
      if (const int rc = sqlite3_step(statement); rc != SQLITE_DONE) return failed(rc);
    }
    {
      const StatementReset reset(commit);
      if (const int rc = sqlite3_step(commit); rc != SQLITE_DONE) return failed(rc);
    }
    sqlite3_busy_timeout(db, kFrameBusyTimeoutMs);
    for (const auto& [key, change] : waiting) {
      nlohmann::json event = {{"key", key}};
      if (!change) event["removed"] = true;
      trace->write("store", std::move(event));
    }
    waiting.clear();
    if (saidBusy)
      trace->info("the preference store " + quoted(file) + " is free again; what waited is stored");
    saidBusy = false;
    lastRetryFailure.clear();
    if (unsavedFileKept) {
      std::error_code ec;
      std::filesystem::remove(unsavedFile(), ec);
      unsavedFileKept = false;
    }
    keepWritesInBrowser();
    return {};
  }

  // Stores one change with whatever waits. Busy: it waits too (true). Any
  // other failure: this change is dropped (false) and what waited before is
  // tried again without it.
  bool change(std::string_view key, Change change) {
    // Too long for the database: refused now, so it never waits only to
    // fail later with everything else that waits.
    const auto longest = static_cast<std::size_t>(sqlite3_limit(db, SQLITE_LIMIT_LENGTH, -1));
    if (key.size() > longest || (change && change->size() > longest)) {
      trace->error("preference store " + quoted(file) + ": cannot store key \"" +
                   std::string(key.substr(0, 100)) + "\": it is longer than the store takes");
      return false;
    }
    const auto found = waiting.find(key);
    std::optional<Change> before;
    if (found != waiting.end()) before = found->second;
    waiting.insert_or_assign(std::string(key), std::move(change));
    const Written written = writeWaiting(kFrameBusyTimeoutMs);
    if (written.problem == StoreProblem::None) return true;
    if (written.problem == StoreProblem::Busy) {
      if (!saidBusy) {
        trace->error(written.message + "; it is in use by another program, so this waits and is " +
                     "stored as soon as it is free");
        saidBusy = true;
      }
      return true;
    }
    if (before) {
      waiting.insert_or_assign(std::string(key), std::move(*before));
    } else {
      waiting.erase(waiting.find(key));
    }
    trace->error(written.message);
    // What waited before need not wait for a change that cannot be stored.
    if (!waiting.empty()) writeWaiting(kFrameBusyTimeoutMs);
    return false;
  }

  static bool isChanges(const nlohmann::json& kept) {
    if (!kept.is_object()) return false;
    return std::all_of(kept.begin(), kept.end(), [](const nlohmann::json& value) {
      return value.is_string() || value.is_null();
    });
  }

  // At open: the changes a run before could not write. A file that cannot be
  // read as such is kept aside, never applied and never deleted.
  void takeUnsavedFile() {
    const std::filesystem::path unsaved = unsavedFile();
    std::error_code ec;
    if (!std::filesystem::exists(unsaved, ec)) return;
    // `problem` completes "the file of unsaved changes ...".
    std::string problem;
    std::optional<nlohmann::json> kept;
    if (const auto text = files::readAll(unsaved, &problem)) {
      kept = json_text::parse(*text, json_text::Limits{}, &problem);
    } else {
      problem = "cannot be read (" + problem + ")";
    }
    if (kept && !isChanges(*kept)) {
      kept.reset();
      problem = "is not an object of texts and nulls";
    }
    if (!kept) {
      auto aside = unsaved;
      aside += ".damaged";
      std::filesystem::rename(unsaved, aside, ec);
      trace->error("the file of unsaved changes " + quoted(unsaved) + " " + problem + "; " +
                   (ec ? "it is left where it is and not used"
                       : "it is kept as " + aside.filename().string()));
      return;
    }
    for (const auto& [key, value] : kept->items()) {
      // What this run stores later is newer, so it is not replaced here.
      waiting.try_emplace(key, value.is_null() ? Change() : Change(value.get<std::string>()));
    }
    unsavedFileKept = true;
    trace->info("storing " + changesText(kept->size()) + " that the last run kept in " +
                quoted(unsaved));
    const Written written = writeWaiting(kBusyTimeoutMs);
    if (written.problem != StoreProblem::None) {
      trace->error(written.message + "; the changes kept from the last run wait");
      saidBusy = written.problem == StoreProblem::Busy;
    }
  }

  // At close: one last bounded wait, then the unsaved file.
  void keepWhatWaits() {
    if (waiting.empty()) return;
    const Written last = writeWaiting(kBusyTimeoutMs);
    if (last.problem == StoreProblem::None) return;
    nlohmann::json kept = nlohmann::json::object();
    for (const auto& [key, change] : waiting)
      kept[key] = change ? nlohmann::json(*change) : nlohmann::json();
    // The values are the JSON texts of the game's tables, valid UTF-8 already;
    // replacing invalid bytes never alters them, it only rules out a throw.
    const std::string text = kept.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string error;
    if (files::writeAtomic(unsavedFile(), text, &error)) {
      trace->error(last.message + "; what waits (" + changesText(waiting.size()) + ") is kept in " +
                   quoted(unsavedFile()) + " and stored at the next start");
    } else {
      trace->error(last.message + "; the waiting changes cannot be kept either: " + error);
    }
  }
};

PreferenceStore::PreferenceStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

PreferenceStore::~PreferenceStore() {
  impl_->keepWhatWaits();
}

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

  const std::string cannotUse = "cannot use " + quoted(file) + " as the preference store: ";
  auto failWith = [&](int rc) {
    const StoreProblem kind = kindOf(rc);
    const std::string cause = kind == StoreProblem::Busy
                                  ? "it is in use by another program (" + impl->lastError() + ")"
                                  : impl->lastError();
    return fail(kind, cannotUse + cause);
  };

  if (const int rc = impl->setUp(); rc != SQLITE_OK) return failWith(rc);
  if (!impl->integrityProblem.empty()) {
    return fail(StoreProblem::Damaged, cannotUse + "its integrity check fails (" +
                                           impl->integrityProblem + ")");
  }
  if (const int rc = impl->prepareStatements(); rc != SQLITE_OK) return failWith(rc);
  sqlite3_busy_timeout(impl->db, kFrameBusyTimeoutMs);
  impl->takeUnsavedFile();
  return std::unique_ptr<PreferenceStore>(new PreferenceStore(std::move(impl)));
}

std::optional<std::string> PreferenceStore::get(std::string_view key, std::string* error,
                                                StoreProblem* problem) const {
  Impl& s = *impl_;
  if (problem) *problem = StoreProblem::None;
  if (const auto waiting = s.waiting.find(key); waiting != s.waiting.end()) return waiting->second;
  const StatementReset reset(s.select);
  auto failed = [&](int rc, const std::string& what) {
    const std::string message = s.failure(what);
    // A caller may try again and again while another program holds the
    // store: that is said once, until the store is seen free.
    const StoreProblem kind = kindOf(rc);
    if (kind != StoreProblem::Busy || !s.saidBusy) s.trace->error(message);
    if (kind == StoreProblem::Busy) s.saidBusy = true;
    if (error) *error = message;
    if (problem) *problem = kind;
  };
  if (!bindText(s.select, 1, key)) {
    failed(SQLITE_TOOBIG, "cannot look up a key");
    return std::nullopt;
  }
  const int rc = sqlite3_step(s.select);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    failed(rc, "cannot read key \"" + std::string(key) + "\"");
    return std::nullopt;
  }
  if (s.waiting.empty()) s.saidBusy = false;
  if (rc == SQLITE_ROW) return columnText(s.select, 0);
  return std::nullopt;
}

bool PreferenceStore::set(std::string_view key, std::string_view value) {
  return impl_->change(key, std::string(value));
}

bool PreferenceStore::remove(std::string_view key) {
  return impl_->change(key, std::nullopt);
}

bool PreferenceStore::retryWaiting() {
  Impl& s = *impl_;
  if (s.waiting.empty()) return true;
  const Impl::Written written = s.writeWaiting(kFrameBusyTimeoutMs);
  // A failure other than busy is said once, not at every retry.
  if (written.problem != StoreProblem::None && written.problem != StoreProblem::Busy &&
      written.message != s.lastRetryFailure) {
    s.trace->error(written.message + "; it waits and is tried again");
    s.lastRetryFailure = written.message;
  }
  return s.waiting.empty();
}

bool PreferenceStore::waiting() const {
  return !impl_->waiting.empty();
}

std::vector<std::string> PreferenceStore::keys() const {
  Impl& s = *impl_;
  std::vector<std::string> out;
  {
    const StatementReset reset(s.listKeys);
    int rc = sqlite3_step(s.listKeys);
    for (; rc == SQLITE_ROW; rc = sqlite3_step(s.listKeys))
      out.push_back(columnText(s.listKeys, 0));
    if (rc != SQLITE_DONE) s.trace->error(s.failure("cannot list the keys"));
  }
  // What waits counts as done: a waiting value is a key, a waiting removal is none.
  for (const auto& [key, change] : s.waiting) {
    const auto at = std::lower_bound(out.begin(), out.end(), key);
    const bool listed = at != out.end() && *at == key;
    if (change && !listed) out.insert(at, key);
    if (!change && listed) out.erase(at);
  }
  return out;
}

const std::filesystem::path& PreferenceStore::file() const {
  return impl_->file;
}

}  // namespace engine
