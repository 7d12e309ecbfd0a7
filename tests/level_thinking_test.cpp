// The level tool's measures of thinking, on small designs whose answers are
// known: the chains behind the strikes, a race, a blast's sweep, the naive
// forecasters, the men's heights and the sameness of two layouts.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "sameness.h"
#include "support.h"
#include "thinking.h"
#include "trace_run.h"

using testing_support::readFile;
using testing_support::TempDir;
using namespace vimbrel::levels;

namespace {

constexpr double kFloorMan = 309.5;  // a man standing on the floor

// A design record of these pieces, kind by kind, each list's length its count.
nlohmann::json design(const std::vector<std::pair<std::string, std::vector<nlohmann::json>>>& kinds) {
  nlohmann::json record = nlohmann::json::object();
  for (const auto& [kind, list] : kinds) {
    record[kind + "Int"] = nlohmann::json::array();
    for (const auto& place : list) record[kind + "Int"].push_back(place);
    record[kind + "Count"] = list.size();
  }
  return record;
}

nlohmann::json man(double x, double y) { return {{"xposition", x}, {"yposition", y}, {"scale", 1}, {"order", 1}}; }
nlohmann::json block(double x, double y, double width, double height, double rotation) {
  return {{"xposition", x}, {"yposition", y}, {"width", width}, {"height", height}, {"rotation", rotation}};
}
nlohmann::json ball(double x, double y, double width) {
  return {{"xposition", x}, {"yposition", y}, {"width", width}, {"height", width}};
}
// A bar 6 thick from (40, 150) down to the right at 20 degrees.
nlohmann::json ramp(double length = 320) {
  return {{"xposition", 40}, {"yposition", 150}, {"width", length}, {"height", 6}, {"rotation", 20}};
}
// Where a ball of this radius rests on the ramp, above the ramp's x.
std::pair<double, double> onRamp(double x, double radius) {
  const double a = 20 * 3.14159265358979323846 / 180;
  const double y = 150 + std::tan(a) * (x - 40);
  return {x + (3 + radius) * std::sin(a), y - (3 + radius) * std::cos(a)};
}

Trace watch(const nlohmann::json& record, int level, vimbrel::Forecast forecast, int workers = 1) {
  std::string error;
  auto traces = traceRuns({{&record, level, std::move(forecast)}}, VIMBREL_SOURCE_RESOURCES, workers, &error);
  EXPECT_EQ(traces.size(), 1u) << error;
  return traces.empty() ? Trace{} : traces.front();
}

const NaiveGuess* guess(const Thinking& t, const std::string& name) {
  for (const auto& g : t.guesses) {
    if (g.name == name) return &g;
  }
  return nullptr;
}

}  // namespace

// A ball rolling down a ramp through two men in a row: the answer is the
// men in the order they stand, and the naive forecasters see it.
TEST(LevelThinking, ABallDownARampThroughTwoMenIsGuessedAlongThePathAndByFirstMotions) {
  const auto [bx, by] = onRamp(60, 19);
  const auto [m1x, m1y] = onRamp(180, 19);
  const auto [m2x, m2y] = onRamp(280, 19);
  const auto record = design({{"straight", {ramp()}},
                              {"circle", {ball(bx, by, 40)}},
                              {"man", {man(m1x, m1y), man(m2x, m2y), man(100, kFloorMan)}}});
  const Trace trace = watch(record, 7, {1, 2});
  ASSERT_EQ(trace.problem, "");
  EXPECT_EQ(trace.result, "COMPLETE") << toJson(trace)["strikes"];
  Thinking t = thinkingOf(trace, {1, 2}, 2);
  ASSERT_EQ(t.chains.size(), 2u) << toJson(trace)["strikes"];
  for (const auto& chain : t.chains) EXPECT_EQ(chain.pieces, std::vector<std::string>{"circle 1"}) << describe(chain);
  EXPECT_EQ(t.longestChain, 1);
  EXPECT_FALSE(t.race) << "one ball strikes both";
  t.guesses = naiveForecasts(trace);
  judgeGuesses(t.guesses, {{1, 2}}, 2, false);
  for (const char* name : {"along the path", "first motions"}) {
    const NaiveGuess* g = guess(t, name);
    ASSERT_NE(g, nullptr) << name;
    EXPECT_TRUE(g->wins) << name << " forecasts " << testing::PrintToString(g->men);
  }
  // The same forecasts lose when the answer is another.
  judgeGuesses(t.guesses, {{2, 1}}, 2, false);
  EXPECT_TRUE(std::none_of(t.guesses.begin(), t.guesses.end(), [](const NaiveGuess& g) { return g.wins; }));
}

// Ball 1 rolls down the ramp onto a shelf and into ball 2, resting there,
// which rolls on into the man at the shelf's end.
TEST(LevelThinking, ABallKnockedOnByAnotherHasAChainOfTwo) {
  const auto [bx, by] = onRamp(60, 19);
  const double shelfTop = 218;
  const auto record = design({{"straight", {ramp(200), block(225, shelfTop + 3, 150, 6, 0)}},
                              {"circle", {ball(bx, by, 40), ball(280, shelfTop - 14, 30)}},
                              {"man", {man(335, shelfTop - 30), man(120, kFloorMan)}}});
  const Trace trace = watch(record, 1, {1});
  ASSERT_EQ(trace.problem, "");
  const Thinking t = thinkingOf(trace, {1}, 1);
  ASSERT_EQ(t.chains.size(), 1u) << toJson(trace)["strikes"] << toJson(trace)["episodes"];
  EXPECT_EQ(t.chains[0].pieces, (std::vector<std::string>{"circle 2", "circle 1"})) << describe(t.chains[0]);
  EXPECT_EQ(t.longestChain, 2);
  EXPECT_FALSE(t.marginMs.has_value());
}

// A ball lands on a see-saw that carries a smaller ball on its other end and
// throws it into a man: the thrown ball, the plank, the ball that fell.
TEST(LevelThinking, ABallThrownByASeeSawHasTheSeeSawAndTheFallingBallBehindIt) {
  const auto record = design({{"circle", {ball(193, 120, 44), ball(295, 240, 30)}},
                              {"seesaw", {block(239, 260, 3, 120, 90)}},
                              {"man", {man(120, kFloorMan), man(330, kFloorMan)}}});
  const Trace trace = watch(record, 1, {});
  const Thinking t = thinkingOf(trace, {}, 1);
  ASSERT_EQ(t.chains.size(), 1u) << toJson(trace)["strikes"];
  EXPECT_EQ(t.chains[0].man, 2);
  EXPECT_EQ(t.chains[0].pieces, (std::vector<std::string>{"circle 2", "seesaw 1", "circle 1"})) << describe(t.chains[0]);
  EXPECT_EQ(t.longestChain, 3);
}

// A piston's stroke and the ball against its face begin in the same frame:
// the piston, which moves by itself, set the ball going, whichever of the
// two the watcher looks at first.
TEST(LevelThinking, ABallPushedByAPistonHasThePistonBehindIt) {
  const auto record = design({{"box", {block(130, 236, 80, 6, 0)}},
                              {"circle", {ball(118, 213, 40)}},
                              {"piston", {{{"xposition", 85.5}, {"yposition", 208}, {"width", 25}, {"height", 50},
                                           {"rotation", 90}, {"power", 10}}}},
                              {"man", {man(400, kFloorMan)}}});
  const Trace trace = watch(record, 1, {});
  ASSERT_EQ(trace.problem, "");
  const auto pushed = std::find_if(trace.episodes.begin(), trace.episodes.end(), [&](const Episode& e) {
    return trace.pieces[static_cast<std::size_t>(e.piece)].kind == "circle";
  });
  ASSERT_NE(pushed, trace.episodes.end()) << toJson(trace)["episodes"];
  ASSERT_GE(pushed->cause, 0) << toJson(trace)["episodes"];
  EXPECT_EQ(trace.pieces[static_cast<std::size_t>(pushed->cause)].kind, "piston") << toJson(trace)["episodes"];
}

// Two balls falling on two men 0.2 s apart, nothing between them: a race.
// Moved together so that they meet on the way, they no longer race.
TEST(LevelThinking, TwoSeparateFallsAFifthOfASecondApartAreARace) {
  // A ball 50 wide falls at 270 units/s^2: 0.5 s for 33.75 units, 0.7 s for 66.15.
  const double head = kFloorMan - 30, radius = 24;
  const auto record = design({{"circle", {ball(120, head - radius - 33.75, 50), ball(360, head - radius - 66.15, 50)}},
                              {"man", {man(120, kFloorMan), man(360, kFloorMan), man(240, kFloorMan)}}});
  const Trace trace = watch(record, 7, {1, 2});
  ASSERT_EQ(trace.result, "COMPLETE");
  const Thinking t = thinkingOf(trace, {1, 2}, 2);
  ASSERT_TRUE(t.marginMs.has_value());
  EXPECT_NEAR(*t.marginMs, 200, 40);
  EXPECT_TRUE(t.race);
  EXPECT_EQ(t.marginFrom, 1);
  EXPECT_EQ(t.marginTo, 2);
  // Man 3 stands between them, out of the way of both: no decoy at 240 units.
  EXPECT_TRUE(t.nearMisses.empty());
}

// A barrel falls and blows up between two men: its sweep orders them.
TEST(LevelThinking, TwoMenOfOneBlastAreSweepDecided) {
  const auto record = design({{"explosion", {ball(240, 240, 40)}},
                              {"man", {man(190, kFloorMan), man(290, kFloorMan), man(60, kFloorMan)}}});
  const Trace trace = watch(record, 7, {});
  ASSERT_EQ(trace.problem, "");
  const Thinking t = thinkingOf(trace, {}, 2);
  ASSERT_EQ(t.chains.size(), 2u) << toJson(trace)["strikes"] << toJson(trace)["episodes"];
  for (const auto& chain : t.chains) {
    EXPECT_TRUE(chain.blast) << describe(chain);
    EXPECT_EQ(chain.pieces, std::vector<std::string>{"explosion 1"}) << describe(chain);
  }
  EXPECT_TRUE(t.sweepDecided);
  EXPECT_FALSE(t.fromAnswer);
}

TEST(LevelThinking, TheWatchedRunIsTheSameOnOneWorkerOrSeveral) {
  const auto [bx, by] = onRamp(60, 19);
  const auto a = design({{"straight", {ramp()}}, {"circle", {ball(bx, by, 40)}}, {"man", {man(300, kFloorMan)}}});
  const auto b = design({{"circle", {ball(120, 200, 50)}}, {"man", {man(120, kFloorMan), man(300, kFloorMan)}}});
  std::vector<TraceJob> jobs = {{&a, 1, {1}}, {&b, 7, {}}, {&a, 1, {}}};
  std::string error;
  const auto one = traceRuns(jobs, VIMBREL_SOURCE_RESOURCES, 1, &error);
  const auto three = traceRuns(jobs, VIMBREL_SOURCE_RESOURCES, 3, &error);
  ASSERT_EQ(one.size(), 3u) << error;
  ASSERT_EQ(three.size(), 3u) << error;
  for (std::size_t i = 0; i < jobs.size(); ++i) EXPECT_EQ(toJson(one[i]), toJson(three[i])) << i;
}

TEST(LevelThinking, MenWhoseFeetAreWithinTenUnitsStandAtOneHeight) {
  struct Case {
    std::vector<nlohmann::json> men;
    int heights;
  };
  nlohmann::json small = man(200, kFloorMan + 15);  // drawn half size: his feet on the floor too
  small["scale"] = 0.5;
  const Case cases[] = {
      {{man(100, kFloorMan), man(200, kFloorMan - 9.5)}, 1},
      {{man(100, kFloorMan), man(200, kFloorMan - 10.5)}, 2},
      {{man(100, kFloorMan), small}, 1},
      {{man(100, kFloorMan), man(200, 200), man(300, 150), man(400, 205)}, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(menHeights(design({{"man", c.men}})), c.heights) << nlohmann::json(c.men);
}

namespace {

// The record mirrored left for right, piece by piece, as a designer would.
nlohmann::json mirrored(nlohmann::json record) {
  for (auto& [key, list] : record.items()) {
    if (key.size() < 4 || key.substr(key.size() - 3) != "Int") continue;
    const std::string kind = key.substr(0, key.size() - 3);
    for (auto& p : list) {
      if (kind == "wrecking") {
        p["xBall"] = 480 - p["xBall"].get<double>();
        p["xBass"] = 480 - p["xBass"].get<double>();
      } else if (kind == "straight") {
        // Placed by its left end: the mirrored bar starts from the right end's mirror.
        const double r = p["rotation"].get<double>() * 3.14159265358979323846 / 180, w = p["width"].get<double>();
        p["xposition"] = 480 - (p["xposition"].get<double>() + w * std::cos(r));
        p["yposition"] = p["yposition"].get<double>() + w * std::sin(r);
        p["rotation"] = -p["rotation"].get<double>();
      } else {
        p["xposition"] = 480 - p["xposition"].get<double>();
        // A right triangle mirrored is the same triangle turned a quarter further.
        if (kind == "triangle") p["rotation"] = 90 - p["rotation"].get<double>();
        if (p.contains("rotation") && kind != "triangle") p["rotation"] = -p["rotation"].get<double>();
      }
    }
  }
  return record;
}

nlohmann::json shifted(nlohmann::json record, double dx, double dy) {
  for (auto& [key, list] : record.items()) {
    if (key.size() < 4 || key.substr(key.size() - 3) != "Int") continue;
    for (auto& p : list) {
      for (const auto& [x, y] : {std::pair{"xposition", "yposition"}, {"xBall", "yBall"}, {"xBass", "yBass"}}) {
        if (p.contains(x)) p[x] = p[x].get<double>() + dx, p[y] = p[y].get<double>() + dy;
      }
    }
  }
  return record;
}

}  // namespace

TEST(LevelThinking, AMirroredOrShiftedCopyIsTheSameLayoutAndAnotherLevelIsNot) {
  const auto level = design({{"straight", {ramp()}},
                             {"circle", {ball(80, 120, 40)}},
                             {"triangle", {block(300, 314, 50, 50, 0)}},
                             {"box", {block(400, 220, 50, 11, 10)}},
                             {"wrecking", {nlohmann::json{{"xBass", 250}, {"yBass", 100}, {"xBall", 180},
                                                          {"yBall", 100}, {"width", 40}, {"height", 40}}}},
                             {"man", {man(180, kFloorMan), man(300, 250), man(420, kFloorMan)}}});
  const auto layout = layoutOf(level);
  const Sameness mirror = sameness(layout, layoutOf(mirrored(level)));
  EXPECT_LT(mirror.distance, 0.01);
  EXPECT_TRUE(mirror.mirrored);
  const Sameness shift = sameness(layout, layoutOf(shifted(level, 15, -5)));
  EXPECT_LT(shift.distance, 0.01);
  EXPECT_FALSE(shift.mirrored);
  EXPECT_NEAR(shift.dx, 15, 0.5);
  // Level 1 of the shipped designs has a ball and men, and nothing else alike.
  const auto shipped = nlohmann::json::parse(readFile(std::filesystem::path(VIMBREL_SOURCE_RESOURCES) / "levelDesignFile.json"));
  EXPECT_GT(sameness(layout, layoutOf(shipped["level1"])).distance, kSameLayout);
  // Two of its five pieces taken away: the three left are all found in it,
  // and its two more weigh half.
  auto fewer = level;
  fewer["boxCount"] = 0, fewer["wreckingCount"] = 0;
  EXPECT_NEAR(sameness(layout, layoutOf(fewer)).distance, 0.5 * 2 / 5, 0.01);
  // The men do not count: they stand in a row in most levels.
  auto moved = level;
  moved["manInt"][0]["xposition"] = 420;
  EXPECT_LT(sameness(layout, layoutOf(moved)).distance, 0.01);
}

// Through the tool: the measures ride in `measure --json`, with a summary a
// stage, and come out the same on one worker as on several.
TEST(LevelThinking, MeasureCarriesTheThinkingTheSameForAnyNumberOfWorkers) {
  auto measure = [](int workers) {
    TempDir capture;
    const std::string command = std::string(VIMBREL_LEVELS_BINARY) + " measure --levels 7,20,45 --json --no-fairness -j " +
                                std::to_string(workers) + " > " + (capture / "out").string() + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return readFile(capture / "out");
  };
  const std::string one = measure(1);
  EXPECT_EQ(one, measure(3));
  std::istringstream lines(one);
  int levels = 0, stages = 0;
  for (std::string line; std::getline(lines, line);) {
    const auto j = nlohmann::json::parse(line);
    if (j.contains("level")) {
      ++levels;
      ASSERT_TRUE(j["thinking"]["measured"].get<bool>()) << line;
      EXPECT_GE(j["thinking"]["longestChain"].get<int>(), 1) << line;
      EXPECT_EQ(j["thinking"]["naive"].size(), 4u) << line;
    } else {
      ++stages;
      EXPECT_TRUE(j.contains("medianLongestChain")) << line;
    }
  }
  EXPECT_EQ(levels, 3);
  EXPECT_EQ(stages, 3);  // levels 7, 20 and 45: one of each of the first three stages
}

TEST(LevelThinking, TheSameVerbListsClosePairsAndRefusesABadPair) {
  auto run = [](const std::string& arguments, std::string* output) {
    TempDir capture;
    const std::string command =
        std::string(VIMBREL_LEVELS_BINARY) + " same " + arguments + " > " + (capture / "out").string() + " 2>&1";
    const int status = std::system(command.c_str());
    *output = readFile(capture / "out");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  std::string output;
  for (const std::string bad : {"--pair 20", "--pair 1-3", "--pair 20,36,40", "--pair 0,5", "--below 2"}) {
    EXPECT_EQ(run(bad, &output), 2) << bad;
    EXPECT_NE(output.find("--help"), std::string::npos) << bad << ": " << output;
  }
  // Everything it lists is under the cut, and an asked pair is printed whatever its distance.
  ASSERT_EQ(run("--json --below 0.3 --pair 1,19", &output), 0) << output;
  std::istringstream lines(output);
  std::vector<nlohmann::json> pairs;
  for (std::string line; std::getline(lines, line);) pairs.push_back(nlohmann::json::parse(line));
  ASSERT_FALSE(pairs.empty());
  for (std::size_t i = 0; i + 1 < pairs.size(); ++i) EXPECT_LT(pairs[i]["distance"].get<double>(), 0.3) << pairs[i];
  EXPECT_EQ(pairs.back()["levels"], nlohmann::json({1, 19}));
  EXPECT_GT(pairs.back()["distance"].get<double>(), kSameLayout);
}
