// One attempt at the shipped level 1 through the real binary: the forecast
// is tapped in by a script, and the trace and the stored record tell how it
// ended. The taps come from the shipped design, so they follow it when it
// changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "engine/storage/preference_store.h"
#include "engine/trace/trace.h"
#include "play/level_catalogue.h"
#include "support.h"

using testing_support::ofType;
using testing_support::readTrace;
using testing_support::runGame;
using testing_support::TempDir;

namespace {

struct Point {
  double x = 0, y = 0;
};

nlohmann::json shippedLevel(int level) {
  std::ifstream in(std::filesystem::path(VIMBREL_SOURCE_RESOURCES) / "levelDesignFile.json");
  return nlohmann::json::parse(in).at("level" + std::to_string(level));
}

std::vector<Point> placed(const nlohmann::json& record, const std::string& kind) {
  std::vector<Point> out;
  const int count = record.value(kind + "Count", 0);
  for (int i = 0; i < count; ++i) {
    const auto& p = record.at(kind + "Int").at(static_cast<std::size_t>(i));
    out.push_back({p.at("xposition").get<double>(), p.at("yposition").get<double>()});
  }
  return out;
}

/// The men a ball hangs straight above, the nearest first: on level 1 the
/// balls only fall, so these are the men struck, in the order struck.
std::vector<Point> menBelowBalls(const nlohmann::json& record) {
  std::vector<std::pair<double, Point>> below;
  for (const Point& man : placed(record, "man")) {
    for (const Point& ball : placed(record, "circle")) {
      if (std::abs(ball.x - man.x) < 13 && ball.y < man.y) below.push_back({man.y - ball.y, man});
    }
  }
  std::sort(below.begin(), below.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Point> out;
  for (const auto& [distance, man] : below) out.push_back(man);
  return out;
}

std::vector<Point> menNotBelowBalls(const nlohmann::json& record) {
  std::vector<Point> out;
  const auto struck = menBelowBalls(record);
  for (const Point& man : placed(record, "man")) {
    bool isStruck = false;
    for (const Point& s : struck) isStruck = isStruck || (s.x == man.x && s.y == man.y);
    if (!isStruck) out.push_back(man);
  }
  return out;
}

int storedLives(const std::filesystem::path& dataDir) {
  engine::Trace trace;
  std::string error;
  auto store = engine::PreferenceStore::open(dataDir / "preferences.sqlite3", trace, &error);
  EXPECT_TRUE(store) << error;
  const auto value = store ? store->get("saveTableFile") : std::nullopt;
  EXPECT_TRUE(value);
  return value ? nlohmann::json::parse(*value).at("lives").at("number").get<int>() : -1;
}

struct AttemptRun {
  std::vector<nlohmann::json> trace;
  int lives = -1;
};

/// Taps the men one after another, presses start, and lets the level run.
AttemptRun attempt(const TempDir& dir, const std::vector<Point>& forecast, int level = 1) {
  std::ofstream script(dir / "script");
  script << "# the forecast, then the start button\n";
  int ms = 500;
  for (const Point& man : forecast) {
    script << ms << " tap " << man.x << ' ' << man.y << '\n';
    ms += 200;
  }
  script << ms << " tap 420 47\n";
  script.close();
  std::string output;
  const int status = runGame("--headless --data-dir " + (dir / "data").string() + " --scene stages.level" + std::to_string(level) + " --script " +
                                 (dir / "script").string() + " --trace " + (dir / "trace").string() +
                                 " --frames 480",
                             &output);
  EXPECT_EQ(status, 0) << output;
  return {readTrace(dir / "trace"), storedLives(dir / "data")};
}

}  // namespace

TEST(Attempt, RightForecastOnTheShippedFirstLevelCompletes) {
  const auto record = shippedLevel(1);
  auto forecast = menBelowBalls(record);
  const int toSelect = vimbrel::levelInfo(1).toSelect;
  ASSERT_GE(forecast.size(), static_cast<std::size_t>(toSelect)) << "level 1 has a ball over each man to choose";
  forecast.resize(static_cast<std::size_t>(toSelect));

  TempDir dir;
  const AttemptRun run = attempt(dir, forecast);
  const auto outcomes = ofType(run.trace, "outcome");
  ASSERT_FALSE(outcomes.empty());
  EXPECT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes.back()["result"], "COMPLETE");
  EXPECT_EQ(run.lives, 5);
}

TEST(Attempt, WrongForecastOnTheShippedFirstLevelCostsALife) {
  const auto record = shippedLevel(1);
  const auto wrong = menNotBelowBalls(record);
  ASSERT_FALSE(wrong.empty()) << "level 1 has a man no ball falls on";

  TempDir dir;
  const AttemptRun run = attempt(dir, {wrong.front()});
  const auto outcomes = ofType(run.trace, "outcome");
  ASSERT_FALSE(outcomes.empty());
  EXPECT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes.back()["result"], "TRY AGAIN");
  EXPECT_EQ(run.lives, 4);
}

TEST(Attempt, EveryStrikeOfAManIsInTheTrace) {
  // Level 2: one ball, one man to choose; the recorded answer chooses the
  // man it strikes first, and it goes on to strike another.
  const auto record = shippedLevel(2);
  const auto& answer = record.at("answer");
  const auto men = placed(record, "man");
  const int chosen = answer.at("forecast").at(0).get<int>();
  ASSERT_EQ(record.value("circleCount", 0), 1);
  ASSERT_GE(answer.at("strikes").size(), 2u);

  TempDir dir;
  const AttemptRun run = attempt(dir, {men.at(static_cast<std::size_t>(chosen - 1))}, 2);
  const auto strikes = ofType(run.trace, "strike");
  ASSERT_EQ(strikes.size(), answer.at("strikes").size()) << testing::PrintToString(strikes);
  double last = 0;
  for (std::size_t i = 0; i < strikes.size(); ++i) {
    const auto& s = strikes[i];
    EXPECT_EQ(s.at("man"), answer.at("strikes").at(i));
    EXPECT_EQ(s.at("by"), "circle 1");
    EXPECT_EQ(s.at("chosen"), i == 0);
    EXPECT_EQ(s.contains("number"), i == 0);
    EXPECT_GT(s.at("ms").get<double>(), last);
    last = s.at("ms").get<double>();
  }
  EXPECT_EQ(strikes[0].at("number"), 1);
  // The deciding strike comes when the level tool recorded it, counted from the start.
  EXPECT_NEAR(strikes[0].at("afterStartMs").get<double>(), answer.at("decidedMs").get<double>(), 17);
  const auto outcomes = ofType(run.trace, "outcome");
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0]["result"], "COMPLETE");
}
