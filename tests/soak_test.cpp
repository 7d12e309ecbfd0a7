// A long soak of play in one run: attempts at random levels with the men
// chosen and the start pressed, touches at random places (the pause menu,
// its home and restart, alerts, the end-of-level menu), and leaving at random
// moments: home, a restart within the two seconds, another level. Under the
// sanitizers any fault is a report; the memory in use must stay flat.
// VIMBREL_SOAK_ATTEMPTS sets how many attempts (a few here; 10,000 for a
// full run).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <unistd.h>

#include "engine/alert/alert.h"
#include "engine/input/input.h"
#include "play/level_catalogue.h"
#include "play/level_design.h"
#include "support.h"

namespace {

int attemptCount() {
  const char* wanted = std::getenv("VIMBREL_SOAK_ATTEMPTS");
  return wanted ? std::max(1, std::atoi(wanted)) : 40;
}

// Resident memory of this process in MB.
double residentMb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

TEST(Soak, AttemptsLeftAtRandomMomentsKeepTheRunSoundAndItsMemoryFlat) {
  testing_support::HeadlessGame run;
  run.enter();
  run.frames(130);
  const nlohmann::json design = nlohmann::json::parse(
      testing_support::readFile(std::filesystem::path(VIMBREL_SOURCE_RESOURCES) / "levelDesignFile.json"));
  std::mt19937 random(12122026);
  auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  auto& engine = run.engine();
  auto tap = [&engine](float x, float y) {
    engine.input().push(engine::TouchPhase::Began, x, y);
    engine.input().push(engine::TouchPhase::Ended, x, y);
  };

  const int attempts = attemptCount();
  double warmMb = 0;
  for (int attempt = 1; attempt <= attempts; ++attempt) {
    if (attempt == std::max(1, attempts / 5)) warmMb = residentMb();
    vimbrel::Game& game = run.game();
    game.saveTable.lives.number = 5;  // losses must not end the soak in the shop
    const int scene = pick(1, vimbrel::kLevelCount);
    engine.scenes().gotoScene(vimbrel::levelSceneName(scene));
    run.frames(2);
    // The men of the level's design, chosen in a random order, then start.
    const auto& record = design.value(vimbrel::levelKey(vimbrel::levelInfo(scene).record), nlohmann::json::object());
    const int men = vimbrel::pieceCount(record, "man");
    for (int chosen = 0; chosen < men; ++chosen) {
      const nlohmann::json* man = vimbrel::placementRecord(record, "man", pick(1, men));
      if (man) tap(static_cast<float>(vimbrel::placementNumber(*man, "xposition")),
                   static_cast<float>(vimbrel::placementNumber(*man, "yposition")));
      run.frames(pick(1, 6));
    }
    tap(420, 47);
    // Play on, with stray touches anywhere (pause, home, restart, alerts).
    const int frames = pick(0, 400);
    for (int f = 0; f < frames; ++f) {
      if (pick(0, 60) == 0) tap(static_cast<float>(pick(0, 480)), static_cast<float>(pick(0, 320)));
      if (engine.alerts().showing() && pick(0, 30) == 0) engine.alerts().pressTop(pick(1, 2));
      engine.runFrame();
    }
    // Leave at a random moment.
    switch (pick(0, 3)) {
      case 0: engine.scenes().gotoScene("mainMenu"); break;
      case 1: engine.scenes().gotoScene("levelRestart"); run.frames(pick(0, 130)); break;
      case 2: engine.scenes().gotoScene("stageSelect"); break;
      default: break;  // straight into the next level
    }
    run.frames(pick(1, 3));
  }
  const double endMb = residentMb();
  std::printf("%d attempts; resident memory %.1f MB after the first fifth, %.1f MB at the end\n", attempts,
              warmMb, endMb);
  RecordProperty("attempts", attempts);
  if (attempts >= 1000) {
    EXPECT_LT(endMb - warmMb, 64.0) << "memory grows with the attempts";
  }
  // The run is still whole: the menu can be reached and drawn.
  engine.scenes().gotoScene("mainMenu");
  run.frames(3);
  EXPECT_EQ(engine.scenes().currentName(), "mainMenu");
  testing_support::TempDir out;
  std::string error;
  EXPECT_TRUE(engine.saveScreenshot(out / "end.png", &error)) << error;
}

}  // namespace
