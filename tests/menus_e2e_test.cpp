// The road of one level through the real binary, from an empty data folder:
// loading, main menu, stage select, stage 1, level 1 won, the next level
// button into level 2, and the pause menu's home button back to the main
// menu. The trace must show every scene and every analytics event of that
// road, in order.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "app/save_table.h"
#include "engine/storage/preference_store.h"
#include "engine/trace/trace.h"
#include "play/level_catalogue.h"
#include "support.h"

using testing_support::ofType;
using testing_support::readFile;
using testing_support::readTrace;
using testing_support::runGame;
using testing_support::TempDir;

namespace {

struct Spot {
  double x = 0, y = 0;
};

// The shipped level 1: the man standing under its first ball, whom the ball
// strikes when it falls.
Spot manUnderTheBallOfLevelOne() {
  const auto design =
      nlohmann::json::parse(readFile(std::filesystem::path(VIMBREL_SOURCE_RESOURCES) / "levelDesignFile.json"));
  const auto& record = design.at(vimbrel::levelKey(vimbrel::levelInfo(1).record));
  const auto& ball = record.at("circleInt").at(0);
  Spot best;
  double nearest = std::numeric_limits<double>::infinity();
  for (const auto& man : record.at("manInt")) {
    const double x = man.at("xposition"), y = man.at("yposition");
    const double off = std::abs(x - ball.at("xposition").get<double>());
    if (y > ball.at("yposition").get<double>() && off < nearest) {
      nearest = off;
      best = {x, y};
    }
  }
  EXPECT_TRUE(std::isfinite(nearest)) << "level 1 has no man under its ball";
  return best;
}

// What a reader of the trace follows: scenes, analytics events and outcomes.
std::vector<std::string> road(const std::vector<nlohmann::json>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) {
    const std::string type = e.value("type", "");
    if (type == "scene") out.push_back("scene " + e["name"].get<std::string>());
    if (type == "analytics") out.push_back("event " + e["event"].get<std::string>());
    if (type == "outcome") out.push_back("outcome " + e["result"].get<std::string>());
  }
  return out;
}

}  // namespace

TEST(MenusEndToEnd, FromLoadingThroughAWonLevelOneIntoLevelTwoAndHome) {
  TempDir dir;
  const Spot man = manUnderTheBallOfLevelOne();
  {
    std::ofstream script(dir / "road.script");
    script << "# the main menu comes up at 2000 ms\n"
           << "2500 tap 240 165\n"   // play
           << "3000 tap 138 210\n"   // the stage 1 button on the strip
           << "3500 tap 90 120\n"    // level 1 of the grid
           << "4000 tap " << man.x << ' ' << man.y << "\n"
           << "4500 tap 420 47\n"    // start
           << "9000 tap 310 212\n"   // the end-of-level menu's next level button
           << "9500 tap 5 180\n"     // the pause control
           << "10000 tap 48 100\n"   // the pause menu's home button
           << "10500 quit\n";
  }
  ASSERT_EQ(runGame("--headless --data-dir " + (dir / "data").string() + " --script " +
                    (dir / "road.script").string() + " --trace " + (dir / "trace").string()),
            0);

  const auto events = readTrace(dir / "trace");
  EXPECT_TRUE(ofType(events, "error").empty()) << ofType(events, "error")[0].dump();
  const std::vector<std::string> expected = {
      "scene loading",
      "scene mainMenu",
      "event Accessed Main Menu",
      "event Game loaded",
      "event Play Pressed",
      "scene stageSelect",
      "event Accessed Stage Select",
      "scene stages.stage1",
      "event Accessed Stage Select",  // the first grid of the run
      "event Accessed Level1",
      "scene stages.level1",
      "outcome COMPLETE",
      "event Game End Menu shown",
      "scene stages.level2",
      "scene mainMenu",
      "event Accessed Main Menu",
  };
  EXPECT_EQ(road(events), expected);

  // Level 1 was won before the next level button was pressed.
  const auto outcomes = ofType(events, "outcome");
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_LT(outcomes[0]["ms"].get<double>(), 9000);

  // The progress the road made is stored.
  engine::Trace trace;
  std::string error;
  auto store = engine::PreferenceStore::open(dir / "data" / "preferences.sqlite3", trace, &error);
  ASSERT_TRUE(store) << error;
  auto table = vimbrel::loadSaveTable(*store, trace);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->level(1).correctSelected, 1);
  EXPECT_TRUE(table->level(2).unlocked);
  EXPECT_EQ(table->stageUnlocked(1), 2);
  EXPECT_EQ(table->levelNumber, 2);
  EXPECT_TRUE(table->achievement("level1"));
}
