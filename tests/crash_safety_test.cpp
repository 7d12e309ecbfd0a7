// Killed at any moment, the game loses or mixes nothing: scripted play that
// saves often (the settings switches, wins and losses) is killed with
// SIGKILL at random moments; afterwards the store passes SQLite's integrity
// check, the progress record reads whole, and so does the working design file.
// VIMBREL_KILLS sets how many kills (a few here; 1,000 for a full run).
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>

#include "app/save_table.h"
#include "engine/storage/files.h"
#include "engine/storage/preference_store.h"
#include "support.h"

using testing_support::readFile;
using testing_support::TempDir;
namespace fs = std::filesystem;

namespace {

int killCount() {
  const char* wanted = std::getenv("VIMBREL_KILLS");
  return wanted ? std::max(1, std::atoi(wanted)) : 12;
}

// Two kinds of play: the settings switches flipped again and again, and
// level 1 with its men chosen and started (a win or a loss, both saved).
void writeScripts(const TempDir& dir) {
  std::ofstream settings(dir / "settings.script");
  for (int ms = 300; ms < 20000; ms += 300) settings << ms << " tap 290 " << (ms % 600 ? 150 : 200) << '\n';
  std::ofstream level(dir / "level.script");
  const auto design = nlohmann::json::parse(readFile(fs::path(VIMBREL_SOURCE_RESOURCES) / "levelDesignFile.json"));
  int ms = 300;
  for (const auto& man : design["level1"]["manInt"]) {
    level << ms << " tap " << man["xposition"].get<double>() << ' ' << man["yposition"].get<double>() << '\n';
    ms += 150;
  }
  level << ms << " tap 420 47\n";
}

pid_t startGame(const TempDir& dir, bool settings) {
  const pid_t child = fork();
  if (child == 0) {
    const std::string data = (dir / "data").string();
    const std::string script = (dir / (settings ? "settings.script" : "level.script")).string();
    const int devNull = ::open("/dev/null", O_WRONLY);
    dup2(devNull, 1);
    dup2(devNull, 2);
    execl(VIMBREL_BINARY, VIMBREL_BINARY, "--headless", "--frames", "1200", "--data-dir", data.c_str(),
          "--resources", VIMBREL_SOURCE_RESOURCES, "--scene", settings ? "settings" : "stages.level1", "--script",
          script.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return child;
}

// Opened for writing, as the next start of the game does: a killed write
// leaves a journal that only a writer rolls back.
std::string integrityOf(const fs::path& file) {
  sqlite3* db = nullptr;
  std::string verdict = "cannot open";
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* check = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK &&
        sqlite3_step(check) == SQLITE_ROW) {
      verdict = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
    }
    sqlite3_finalize(check);
  }
  if (verdict == "cannot open") verdict += std::string(": ") + sqlite3_errmsg(db);
  sqlite3_close(db);
  return verdict;
}

// What the killed run left: a sound store, a whole record, a whole design.
void expectWhole(const TempDir& dir, int kill) {
  const fs::path data = dir / "data";
  if (!fs::exists(data / "preferences.sqlite3")) return;  // killed before the store was made
  ASSERT_EQ(integrityOf(data / "preferences.sqlite3"), "ok") << "after kill " << kill;
  EXPECT_FALSE(fs::exists(data / "preferences.sqlite3.damaged")) << "after kill " << kill;
  engine::Trace trace;
  std::string error;
  auto store = engine::PreferenceStore::open(data / "preferences.sqlite3", trace, &error);
  ASSERT_TRUE(store) << error;
  if (const auto text = store->get(vimbrel::kSaveTableKey)) {
    std::string problem;
    bool usedDefaults = false;
    vimbrel::readSaveTable(*text, &problem, &usedDefaults);
    EXPECT_EQ(problem, "") << "after kill " << kill;
  }
  EXPECT_FALSE(store->get(vimbrel::kDamagedSaveTableKey)) << "after kill " << kill;
  if (fs::exists(data / "levelDesignFile.json")) {
    std::string designError;
    const auto design = engine::files::readJson(data / "levelDesignFile.json", &designError);
    ASSERT_TRUE(design) << designError << " after kill " << kill;
    EXPECT_TRUE(design->contains("level72")) << "after kill " << kill;
  }
}

TEST(CrashSafety, KilledAtRandomMomentsTheGameLosesAndMixesNothing) {
  TempDir dir;
  writeScripts(dir);
  // One whole run of each kind, unkilled, says how long a run lasts here;
  // the kills land within the first three quarters of the shorter, so that
  // a busy machine (slow to measure, quicker later) still kills mid-run.
  auto runUs = std::chrono::microseconds::max();
  for (bool settings : {true, false}) {
    const auto before = std::chrono::steady_clock::now();
    int status = 0;
    waitpid(startGame(dir, settings), &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "an unkilled run ends well";
    runUs = std::min(runUs, std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - before));
  }
  runUs = runUs * 3 / 4;
  expectWhole(dir, 0);
  std::mt19937 random(20261223);
  std::uniform_int_distribution<long long> delayUs(0, runUs.count());
  const int kills = killCount();
  int killedMidRun = 0;
  for (int kill = 1; kill <= kills; ++kill) {
    const pid_t child = startGame(dir, kill % 2 == 0);
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) ++killedMidRun;
    expectWhole(dir, kill);
    if (::testing::Test::HasFatalFailure()) return;
  }
  EXPECT_GT(killedMidRun, kills / 2) << "most kills must land while the game runs";
  // The next start finds nothing to mend, and removes no player data.
  std::string output;
  EXPECT_EQ(testing_support::runGame("--headless --frames 30 --data-dir " + (dir / "data").string(), &output), 0);
  EXPECT_EQ(output.find("damaged"), std::string::npos) << output;
  RecordProperty("kills", kills);
  RecordProperty("killedMidRun", killedMidRun);
  std::printf("%d kills, %d of them while the game ran\n", kills, killedMidRun);
}

}  // namespace
