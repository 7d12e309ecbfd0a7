// A run survives what goes wrong inside it: two engines in one process, a
// callback that throws, a signal, a store held by another program, leftovers
// of killed writes, and a screen that cannot be built.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

#include "app/save_table.h"
#include "engine/alert/alert.h"
#include "engine/display/display.h"
#include "engine/input/input.h"
#include "engine/runtime/stop_signal.h"
#include "engine/storage/files.h"
#include "engine/storage/preference_store.h"
#include "other_program.h"
#include "play/level_catalogue.h"
#include "support.h"

using testing_support::HeadlessGame;
using testing_support::TempDir;

namespace {

// The match is by substring, so a test names only the part it cares about. An error event without
// a message reads as empty text and matches no non-empty part.
bool hasError(HeadlessGame& g, const std::string& part) {
  for (const auto& e : g.events("error")) {
    if (e.value("message", "").find(part) != std::string::npos) return true;
  }
  return false;
}

// Searches the display tree depth first and stops at the first hit. The text must match as a
// whole, unlike the substring match in hasError. The kind is tested before each cast, and an
// object that is neither text nor group ends its branch.
bool showsText(const engine::DisplayObject& object, const std::string& text) {
  if (object.kind() == engine::DisplayObject::Kind::Text &&
      static_cast<const engine::Text&>(object).text() == text) {
    return true;
  }
  if (object.kind() != engine::DisplayObject::Kind::Group) return false;
  for (const auto& child : static_cast<const engine::Group&>(object).children()) {
    if (showsText(*child, text)) return true;
  }
  return false;
}

// The second engine is destroyed at the end of its block, before the screenshot. The first one
// must then still be able to draw its menu texts and run further frames, so the end of one engine
// may not take away anything the other uses.
TEST(EngineRobustness, SecondEngineEndingLeavesTheFirstOneDrawing) {
  HeadlessGame first;
  first.enter();
  first.frames(130);  // the main menu, with its texts
  { HeadlessGame second; second.enter(); second.frames(3); }
  TempDir out;
  std::string error;
  EXPECT_TRUE(first.engine().saveScreenshot(out / "menu.png", &error)) << error;
  first.frames(3);
}

TEST(EngineRobustness, ThrowingCallbacksAreReportedAndTheRunGoesOn) {
  HeadlessGame g;
  auto& e = g.engine();
  int laterTimer = 0, frameCalls = 0;
  // Due before the 50 ms timer, so the later timer firing once shows that a throw does not stop
  // the timers behind it.
  e.timers().after(10, [] { throw std::runtime_error("timer trouble"); });
  e.timers().after(50, [&laterTimer] { ++laterTimer; });
  e.frameListeners().add([&frameCalls] {
    // Only the first call throws. The count must pass 100 in the 120 frames below, which shows
    // that the listener stays registered after its failure.
    if (++frameCalls == 1) throw std::runtime_error("listener trouble");
  });
  // Two transitions ending in the same frame: the first one's throw does not
  // cost the second its completion.
  int completed = 0;
  engine::Rect& fading = e.display().newRect(e.display().stage(), 20, 20, 10, 10);
  for (int i = 0; i < 2; ++i) {
    engine::TransitionDef fade;
    fade.timeMs = 100;
    fade.alpha = 0.5f;
    // The loop variable is captured by value because the callback runs long after the loop has
    // ended. The counter is captured by reference and outlives the frames that are run.
    fade.onComplete = [i, &completed] {
      // Counted before the throw, so the failing completion is included and the expected total is
      // 2, not 1.
      ++completed;
      if (i == 0) throw std::runtime_error("fade trouble");
    };
    e.transitions().to(fading, std::move(fade));
  }

  // A collision listener that throws inside the physics step.
  e.physics().setGravity(0, 9.8f);
  e.physics().start();
  engine::Rect& ground = e.display().newRect(e.display().stage(), 240, 300, 400, 20);
  // Same x as the ground and 50 units less in y. Gravity along positive y therefore brings the box
  // onto the static ground within the 120 frames.
  engine::Rect& box = e.display().newRect(e.display().stage(), 240, 250, 20, 20);
  engine::BodyDef fixed = engine::defaultBodyDef();
  fixed.type = engine::BodyType::Static;
  e.physics().addBody(ground, fixed);
  const engine::BodyId falling = e.physics().addBody(box, engine::defaultBodyDef());
  e.physics().addCollisionListener(falling, [](const engine::Collision&) { throw std::runtime_error("hit trouble"); });

  g.frames(120);
  EXPECT_TRUE(hasError(g, "a timer failed: timer trouble"));
  EXPECT_TRUE(hasError(g, "a per-frame listener failed: listener trouble"));
  EXPECT_TRUE(hasError(g, "a collision listener failed: hit trouble"));
  EXPECT_EQ(laterTimer, 1);
  EXPECT_TRUE(hasError(g, "a transition failed: fade trouble"));
  EXPECT_EQ(completed, 2);
  EXPECT_GT(frameCalls, 100);
  // The throw left a physics step half-way. A world still marked as locked would show that the
  // step was not closed properly, so the test also adds a new body afterwards.
  EXPECT_FALSE(e.physics().isLocked());
  engine::Rect& late = e.display().newRect(e.display().stage(), 100, 100, 10, 10);
  EXPECT_NE(e.physics().addBody(late, engine::defaultBodyDef()), engine::BodyId{}) << "the world takes bodies again";
}

TEST(EngineRobustness, SceneThatThrowsShowsAMessageAndTheWayBack) {
  HeadlessGame g;
  g.enter();
  struct Broken final : engine::Scene {
    // Throws before any group exists, so the engine has nothing from this scene to show and must
    // put up a screen of its own.
    engine::Group& newScene() override { throw std::runtime_error("no such picture"); }
  };
  g.engine().scenes().registerScene("broken", [] { return std::make_unique<Broken>(); });
  g.engine().scenes().gotoScene("broken");
  g.frames(2);
  EXPECT_TRUE(hasError(g, "no such picture"));
  EXPECT_TRUE(showsText(g.engine().display().stage(), "This screen cannot be shown"));
  ASSERT_TRUE(showsText(g.engine().display().stage(), "Back to the menu"));
  // Began and Ended at the same point make one tap, placed on the button that leads back. Both are
  // queued before the next frames run, and the scene name below proves that the tap arrived.
  g.engine().input().push(engine::TouchPhase::Began, 240, 225);
  g.engine().input().push(engine::TouchPhase::Ended, 240, 225);
  g.frames(2);
  EXPECT_EQ(g.engine().scenes().currentName(), "mainMenu");
}

// Starts the game headless with no frame limit, signals it once it plays,
// and returns how it ended (its exit status, or -1 when it had to be killed).
int statusAfterSignal(int signal, const TempDir& dir) {
  const std::string trace = (dir / "trace").string();
  const pid_t child = fork();
  if (child == 0) {
    const std::string data = (dir / "data").string();
    // The argument list of execl is variadic, so it must end with a null of pointer type; a bare 0
    // could be passed as an int.
    execl(VIMBREL_BINARY, VIMBREL_BINARY, "--headless", "--data-dir", data.c_str(), "--resources",
          VIMBREL_SOURCE_RESOURCES, "--trace", trace.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit leaves the forked copy without running the exit
    // handlers or flushing the buffers inherited from the test process.
    _exit(127);
  }
  // The main menu shows two seconds of game time in: the frames are running.
  for (int tries = 0; tries < 300; ++tries) {
    // Polled for at most 300 x 50 ms, or 15 seconds of sleep. The signal is sent afterwards in
    // either case, even when the menu was not seen.
    if (testing_support::readFile(trace).find("\"mainMenu\"") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(child, signal);
  int status = 0;
  for (int tries = 0; tries < 100; ++tries) {
    // WNOHANG makes waitpid return at once, with 0 while the child still runs, so the loop allows
    // about 10 seconds. A child ended by the signal itself has no exit status and gives -2, which
    // keeps it apart from a proper exit.
    if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  kill(child, SIGKILL);
  // Blocks until the killed child is collected, so that no zombie process stays behind.
  waitpid(child, &status, 0);
  return -1;
}

TEST(EngineRobustness, HeadlessRunStopsCleanlyOnSigintAndSigterm) {
  for (int signal : {SIGINT, SIGTERM}) {
    TempDir dir;
    // SIGINT is 2 and SIGTERM is 15, so the game must exit by itself with 130 or 143. Dying of the
    // signal would give -2 instead.
    EXPECT_EQ(statusAfterSignal(signal, dir), 128 + signal) << "signal " << signal;
    // What was stored is whole: the record reads back as a record.
    engine::Trace trace;
    std::string error;
    auto store = engine::PreferenceStore::open(dir / "data" / "preferences.sqlite3", trace, &error);
    ASSERT_TRUE(store) << error;
    const auto stored = store->get(vimbrel::kSaveTableKey);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(nlohmann::json::parse(*stored).is_object());
  }
}

TEST(EngineRobustness, StoreHeldByAnotherProgramIsWaitedForNeverPutAside) {
  TempDir dir;
  const auto file = dir / "data" / "preferences.sqlite3";
  {
    // This game ends with its block, so its record is stored and its own connection gone before
    // the other program takes the lock.
    HeadlessGame first(testing_support::headlessIn(dir));
    first.enter();
    first.game().saveTable.lives.number = 3;
    first.game().saveTheTable();
  }
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  // An exclusive transaction keeps other connections from writing until it is committed, though
  // nothing in the file changes.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  // Held for longer than one wait of the store.
  std::thread release([other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
  });
  HeadlessGame second(testing_support::headlessIn(dir));
  // A thread that is still joinable when destroyed ends the process, so the join comes before any
  // check that could leave the test.
  release.join();
  second.enter();
  EXPECT_EQ(second.game().saveTable.lives.number, 3);
  EXPECT_TRUE(hasError(second, "in use by another program"));
  EXPECT_FALSE(std::filesystem::exists(dir / "data" / "preferences.sqlite3.damaged"));
}

TEST(EngineRobustness, StaleTemporaryFilesOfKilledWritesGoAtStart) {
  TempDir dir;
  std::filesystem::create_directories(dir / "data");
  const auto stale = dir / "data" / ".levelDesignFile.json.tmp-a1B2c3";
  const auto fresh = dir / "data" / ".levelDesignFile.json.tmp-d4E5f6";
  const auto other = dir / "data" / ".notes.tmp";
  for (const auto& f : {stale, fresh, other}) std::ofstream(f) << "half";
  // The stale and the fresh file follow the same naming pattern, so only age can tell them apart.
  // One is set back an hour, while the other keeps the time of its creation.
  std::filesystem::last_write_time(stale, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  HeadlessGame g(testing_support::headlessIn(dir));
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_TRUE(std::filesystem::exists(fresh)) << "it may be a write of another process under way";
  EXPECT_TRUE(std::filesystem::exists(other)) << "not a name our writes use";
}

using testing_support::OtherProgram;

// Opens the store through a connection of its own, so it sees what is on disk and not a record
// that the game still holds in memory. Returns -1 when the store does not open or has no record, a
// value no test here stores.
int storedLives(const TempDir& dir) {
  engine::Trace quiet;
  std::string error;
  auto store = engine::PreferenceStore::open(dir / "data" / "preferences.sqlite3", quiet, &error);
  EXPECT_TRUE(store) << error;
  const auto text = store ? store->get(vimbrel::kSaveTableKey) : std::nullopt;
  return text ? nlohmann::json::parse(*text)["lives"]["number"].get<int>() : -1;
}

// How often an alert of this title was shown.
std::size_t alertsTitled(HeadlessGame& g, const std::string& title) {
  std::size_t n = 0;
  // The whole title is compared, so "Your progress is not saved" does not count the alert that
  // ends in "yet". Events without a message are left out.
  for (const auto& e : g.events("alert"))
    n += e.value("title", "") == title && e.contains("message") ? 1 : 0;
  return n;
}

TEST(EngineRobustness, PlayerIsToldOnceWhenNothingCanBeSaved) {
  HeadlessGame g;
  g.enter();
  // The store refuses every write, as a full disk or a read-only folder would.
  OtherProgram other(g.dir() / "data" / "preferences.sqlite3");
  // The trigger lets the store be opened and read but aborts each insert, so saving fails at once
  // instead of waiting as it does for a lock.
  other.run("CREATE TRIGGER refuse BEFORE INSERT ON preferences "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  g.game().saveTheTable();
  g.game().saveTheTable();
  EXPECT_EQ(g.engine().alerts().count(), 1u);
  // Fatal, because the next line reads through the pointer.
  ASSERT_NE(g.engine().alerts().top(), nullptr);
  EXPECT_EQ(g.engine().alerts().top()->title, "Your progress is not saved");
}

TEST(EngineRobustness, SavesDuringPlayWaitForABusyStoreAndTheNewestIsStoredOnceFree) {
  HeadlessGame g;
  g.enter();
  g.frames(10);
  OtherProgram other(g.dir() / "data" / "preferences.sqlite3");
  other.run("BEGIN EXCLUSIVE");
  // Each save replaces the one still waiting: 4 gives way to 3 and 3 to 2, so only 2 may reach the
  // store.
  for (int lives : {4, 3, 2}) {
    g.game().saveTable.lives.number = lives;
    g.game().saveTheTable();
    g.frames(120);  // the run goes on: two seconds of play between saves
  }
  EXPECT_TRUE(g.engine().preferences().waiting());
  EXPECT_EQ(alertsTitled(g, "Your progress is not saved yet"), 1u)
      << "told once, when it stays busy";
  EXPECT_EQ(alertsTitled(g, "Your progress is not saved"), 0u) << "a busy store is no failure";
  // A scene that reads the record back meanwhile gets the newest one.
  g.game().saveTable.lives.number = 9;
  // The 9 was set in memory and never saved. Getting 2 back shows that the reload took the waiting
  // record, neither keeping the 9 nor reading the older one on disk.
  g.game().reloadTheTable();
  EXPECT_EQ(g.game().saveTable.lives.number, 2);

  other.run("COMMIT");
  g.frames(10);
  EXPECT_FALSE(g.engine().preferences().waiting());
  EXPECT_EQ(storedLives(g.dir()), 2);
  EXPECT_EQ(alertsTitled(g, "Your progress is not saved yet"), 1u);
}

TEST(EngineRobustness, QuittingWhileTheStoreIsBusyKeepsTheNewestRecordForTheNextStart) {
  TempDir dir;
  const auto unsaved = dir / "data" / "preferences.sqlite3.unsaved.json";
  // Declared outside the block so that the lock outlives the first game, whose end must then find
  // the store busy.
  std::unique_ptr<OtherProgram> other;
  {
    HeadlessGame first(testing_support::headlessIn(dir));
    first.enter();
    first.frames(10);
    other = std::make_unique<OtherProgram>(dir / "data" / "preferences.sqlite3");
    other->run("BEGIN EXCLUSIVE");
    first.game().saveTable.lives.number = 1;
    first.game().saveTheTable();
  }  // the game ends while the other program still holds the store
  EXPECT_TRUE(std::filesystem::exists(unsaved));
  other->run("COMMIT");
  other.reset();

  HeadlessGame second(testing_support::headlessIn(dir));
  second.enter();
  // The second start must take the record from the side file, write it into the store and remove
  // the file. The three checks follow these steps; a file left behind could later bring back an
  // old record.
  EXPECT_EQ(second.game().saveTable.lives.number, 1);
  EXPECT_FALSE(std::filesystem::exists(unsaved));
  EXPECT_EQ(storedLives(dir), 1);
}

TEST(EngineRobustness, WorkingDesignCopyPlaysWhenTheShippedOneIsMissing) {
  TempDir dir;
  // Resources without the shipped design file; a working copy from before.
  const auto resources = dir / "resources";
  // A full copy is made so that the design file can be removed without touching the source folder.
  std::filesystem::copy(VIMBREL_SOURCE_RESOURCES, resources, std::filesystem::copy_options::recursive);
  std::filesystem::remove(resources / "levelDesignFile.json");
  std::filesystem::create_directories(dir / "data");
  std::filesystem::copy_file(std::filesystem::path(VIMBREL_SOURCE_RESOURCES) / "levelDesignFile.json",
                             dir / "data" / "levelDesignFile.json");
  engine::Options options = testing_support::headlessIn(dir);
  options.resources = resources;
  HeadlessGame g(options);
  g.enter();
  g.frames(10);
  EXPECT_TRUE(showsText(g.engine().display().stage(), "The game's level designs are missing."));
  EXPECT_TRUE(showsText(g.engine().display().stage(), "Playing the level designs kept from before."));
  // The notices were read after 10 frames. These further frames let the opening screen pass and
  // the main menu appear.
  g.frames(130);
  EXPECT_EQ(g.engine().scenes().currentName(), "mainMenu");
}

TEST(EngineRobustness, LevelsPlayFromTheShippedDesignsWhenTheWorkingCopyCannotBeMade) {
  TempDir dir;
  // A folder in the working copy's place: no write replaces it, not even the superuser's.
  std::filesystem::create_directories(dir / "data" / "levelDesignFile.json" / "kept");
  const auto shipped = std::filesystem::path(VIMBREL_SOURCE_RESOURCES) / "levelDesignFile.json";
  // Read before the game starts, to compare byte for byte once the levels have run.
  const std::string shippedBytes = testing_support::readFile(shipped);
  HeadlessGame g(testing_support::headlessIn(dir));
  g.enter();
  g.frames(10);
  EXPECT_TRUE(showsText(g.engine().display().stage(), "Playing the shipped level designs."));
  g.frames(130);
  ASSERT_EQ(g.engine().scenes().currentName(), "mainMenu");
  for (int level : {1, 40}) {
    g.engine().scenes().gotoScene(vimbrel::levelSceneName(level));
    g.frames(2);
    EXPECT_FALSE(showsText(g.engine().display().stage(), "This level cannot be played")) << level;
    const vimbrel::LevelInfo info = vimbrel::levelInfo(level);
    // The design held in memory must agree with the catalogue's number for the same level, so the
    // levels are filled in although no working copy could be written.
    EXPECT_EQ(g.game().levelDesign[vimbrel::levelKey(info.record)]["toSelect"], info.toSelect);
  }
  EXPECT_EQ(testing_support::readFile(shipped), shippedBytes) << "nothing is written into the shipped file";
  EXPECT_TRUE(std::filesystem::is_directory(dir / "data" / "levelDesignFile.json" / "kept"));
}

TEST(EngineRobustness, StopSignalIsSeenByLongLoops) {
  engine::clearStopSignal();
  engine::installStopSignals();
  EXPECT_FALSE(engine::stopRequested());
  // raise returns only after the handler has run in this thread, so the request can be checked on
  // the next line without waiting.
  raise(SIGTERM);
  EXPECT_TRUE(engine::stopRequested());
  EXPECT_EQ(engine::stopSignal(), SIGTERM);
  // The request belongs to the process and not to one engine. Left set, it would reach the tests
  // that run after this one.
  engine::clearStopSignal();
  engine::installStopSignals();
}

}  // namespace
