// The level tool: its verbs through the real binary (bad command lines, the
// design file it is given, the export of the editor's designs), and its
// attempts against the game's own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>

#include "measure.h"
#include "play/level_catalogue.h"
#include "pool.h"
#include "support.h"
#include "top/forecast_judge.h"
#include "top/forecast_runner.h"

using testing_support::readFile;
using testing_support::runGame;
using testing_support::TempDir;

namespace {

int runLevels(const std::string& arguments, std::string* output) {
  TempDir capture;
  const std::string command =
      std::string(VIMBREL_LEVELS_BINARY) + " " + arguments + " > " + (capture / "out").string() + " 2>&1";
  const int status = std::system(command.c_str());
  *output = readFile(capture / "out");
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(LevelTool, BadCommandLinesStopWithStatusTwo) {
  for (const std::string arguments :
       {"", "solve", "solve 73", "solve x", "dance", "export", "check --design", "measure --levels 0-3", "-j -1 check"}) {
    std::string output;
    EXPECT_EQ(runLevels(arguments, &output), 2) << arguments;
    EXPECT_NE(output.find("--help"), std::string::npos) << arguments << ": " << output;
  }
}

TEST(LevelTool, ADesignFileThatCannotBeReadStopsEveryVerb) {
  TempDir dir;
  std::ofstream(dir / "broken.json") << "{\"level1\": {\"manCount\": 1,";
  for (const std::string verb : {"solve 1", "check", "measure 1", "record", "replay"}) {
    for (const std::string& design : {std::string("/nonexistent/nothing.json"), (dir / "broken.json").string()}) {
      std::string output;
      EXPECT_EQ(runLevels(verb + " --design " + design, &output), 2) << verb << " " << design;
      EXPECT_NE(output.find(design), std::string::npos) << output;
    }
  }
}

// Level 1 with the ball over the second man instead of the first.
nlohmann::json movedBallDesign() {
  auto table = nlohmann::json::parse(readFile(std::filesystem::path(VIMBREL_SOURCE_RESOURCES) / "levelDesignFile.json"));
  nlohmann::json& record = table["level1"];
  record["circleInt"][0]["xposition"] = record["manInt"][1]["xposition"];
  return nlohmann::json{{"level1", record}};
}

TEST(LevelTool, PlaysTheDesignFileItIsGiven) {
  TempDir dir;
  std::ofstream(dir / "moved.json") << movedBallDesign().dump();
  std::string shipped, moved;
  ASSERT_EQ(runLevels("solve 1", &shipped), 0) << shipped;
  ASSERT_EQ(runLevels("solve 1 --design " + (dir / "moved.json").string(), &moved), 0) << moved;
  EXPECT_NE(shipped.find("COMPLETE"), std::string::npos);
  // The winner is the first line after the header.
  auto winner = [](const std::string& out) { return out.substr(out.find("COMPLETE"), out.find('\n', out.find("COMPLETE")) - out.find("COMPLETE")); };
  EXPECT_NE(winner(shipped).find("man 1"), std::string::npos) << shipped;
  EXPECT_NE(winner(moved).find("man 2"), std::string::npos) << moved;
  // A level the file has no record of cannot be measured.
  EXPECT_EQ(runLevels("measure 2 --design " + (dir / "moved.json").string(), &moved), 2) << moved;
}

TEST(LevelTool, EveryVerbSaysWhenTheRecordedAnswerNoLongerWins) {
  // Level 1 changed so that man 2 wins, its recorded answer (man 1) kept.
  TempDir dir;
  std::ofstream(dir / "moved.json") << movedBallDesign().dump();
  const std::string design = " --design " + (dir / "moved.json").string();
  struct Case {
    std::string verb;
    int status;
  };
  for (const Case& c : {Case{"check --levels 1", 1}, Case{"measure 1", 0}, Case{"replay --levels 1", 1},
                        Case{"solve 1", 0}}) {
    std::string output;
    EXPECT_EQ(runLevels(c.verb + design, &output), c.status) << c.verb << ":\n" << output;
    EXPECT_NE(output.find("the recorded answer (man 1) no longer wins"), std::string::npos) << c.verb << ":\n" << output;
    EXPECT_NE(output.find("record --levels 1"), std::string::npos) << c.verb << ":\n" << output;
    if (c.verb != "solve 1") {  // solve lists every forecast, the winners first
      EXPECT_NE(output.find("winning now: man 2"), std::string::npos) << c.verb << ":\n" << output;
    }
  }
  // measure judges the winner, not the stale answer.
  std::string output;
  ASSERT_EQ(runLevels("measure 1 --json" + design, &output), 0) << output;
  const auto measured = nlohmann::json::parse(output.substr(output.find('{')));
  EXPECT_EQ(measured["staleAnswer"], nlohmann::json::array({1}));
  EXPECT_EQ(measured["answer"], nlohmann::json::array({2}));
  EXPECT_FALSE(measured["decideMs"].is_null());

  // record mends it, and then every verb is content.
  ASSERT_EQ(runLevels("record --levels 1" + design, &output), 0) << output;
  EXPECT_NE(output.find("the recorded answer (man 1) no longer wins"), std::string::npos) << output;
  for (const std::string verb : {"check --levels 1", "replay --levels 1", "measure 1"}) {
    EXPECT_EQ(runLevels(verb + design, &output), 0) << verb << ":\n" << output;
    EXPECT_EQ(output.find("no longer wins"), std::string::npos) << verb << ":\n" << output;
  }
}

TEST(LevelTool, ImportCopiesTheLevelsAskedForAndKeepsTheRestAndTheLayout) {
  TempDir dir;
  const auto shipped = std::filesystem::path(VIMBREL_SOURCE_RESOURCES) / "levelDesignFile.json";
  std::filesystem::copy_file(shipped, dir / "designs.json");
  const std::string into = " --design " + (dir / "designs.json").string();
  const std::string original = readFile(dir / "designs.json");
  auto table = nlohmann::json::parse(original);

  // A draft that changes levels 1 and 25 (scene 25 shows the record "level24") and also level 2.
  nlohmann::json draft = movedBallDesign();
  draft["level24"] = table["level24"];
  draft["level24"]["manInt"][0]["xposition"] = 111;
  draft["level2"] = table["level2"];
  draft["level2"]["manInt"][0]["xposition"] = 222;
  std::ofstream(dir / "draft.json") << draft.dump();
  std::string output;

  // Importing what is already the same rewrites the file byte for byte.
  std::ofstream(dir / "same.json") << nlohmann::json{{"level5", table["level5"]}}.dump();
  ASSERT_EQ(runLevels("import " + (dir / "same.json").string() + " --levels 5" + into, &output), 0) << output;
  EXPECT_EQ(readFile(dir / "designs.json"), original) << "the file's layout changed";

  ASSERT_EQ(runLevels("import " + (dir / "draft.json").string() + " --levels 1,25" + into, &output), 0) << output;
  const auto after = nlohmann::json::parse(readFile(dir / "designs.json"));
  EXPECT_EQ(after["level1"], draft["level1"]);
  EXPECT_EQ(after["level24"], draft["level24"]);
  EXPECT_EQ(after["level2"], table["level2"]) << "a level not asked for was imported";
  nlohmann::json rest = after;
  rest.erase("level1"), rest.erase("level24");
  nlohmann::json restBefore = table;
  restBefore.erase("level1"), restBefore.erase("level24");
  EXPECT_EQ(rest, restBefore);
  EXPECT_EQ(after.size(), table.size());

  // A level the draft lacks, a draft that is no table, no --levels: nothing is written.
  const std::string now = readFile(dir / "designs.json");
  std::ofstream(dir / "list.json") << "[1, 2]";
  for (const std::string& arguments : {"import " + (dir / "draft.json").string() + " --levels 3",
                                      "import " + (dir / "list.json").string() + " --levels 1",
                                      std::string("import /nonexistent/draft.json --levels 1"),
                                      "import " + (dir / "draft.json").string()}) {
    EXPECT_EQ(runLevels(arguments + into, &output), 2) << arguments << ":\n" << output;
    EXPECT_FALSE(output.empty()) << arguments;
    EXPECT_EQ(readFile(dir / "designs.json"), now) << arguments;
  }
  EXPECT_NE((runLevels("import " + (dir / "draft.json").string() + " --levels 3" + into, &output), output)
                .find("no design record \"level3\""),
            std::string::npos)
      << output;
}

TEST(LevelTool, JudgesAForecastFromTheStrikesOfARun) {
  using vimbrel::Strike;
  const std::vector<Strike> run = {{3, 500}, {1, 900}, {2, 1400}};
  // Man 2 comes more than the end rule's 8 s after man 1.
  const std::vector<Strike> late = {{3, 500}, {1, 900}, {2, 9000}};
  struct Case {
    std::vector<Strike> strikes;
    vimbrel::Forecast forecast;
    int toSelect;
    bool countHidden;
    vimbrel::Verdict want;
  };
  const Case cases[] = {
      {run, {3}, 1, false, {true, 500}},            // the first struck
      {run, {1}, 1, false, {false, 500}},           // another man struck before him
      {run, {3, 1}, 2, false, {true, 900}},         // both, in their order
      {run, {1, 3}, 2, false, {false, 500}},        // the second struck first
      {run, {3, 2}, 2, false, {false, 900}},        // a man not chosen between them
      {{{3, 500}}, {3}, 2, false, {false, 8500}},   // fewer chosen than asked: lost by the end rule...
      {run, {3}, 2, false, {false, 900}},           // ...or at the next strike
      {{}, {1}, 1, false, {false, 8000}},           // nobody struck: lost 8 s after the start
      {late, {3, 1, 2}, 3, false, {false, 8900}},   // the last strike comes too late
      {{{1, 7900}}, {1}, 1, false, {true, 7900}},   // just within 8 s of the start
      // The count hidden: every chosen man must be struck in his turn, and at least the asked number.
      {run, {3, 1}, 2, true, {true, 900}},          // the right men alone
      {run, {3, 1, 2}, 2, true, {true, 1400}},      // and the next man struck, in his turn
      {run, {3, 1, 2}, 3, true, {true, 1400}},
      {run, {3, 1, 4}, 2, true, {false, 1400}},     // and a man never struck: man 2 is struck before him
      {{{3, 500}, {1, 900}}, {3, 1, 2}, 2, true, {false, 8900}},  // a chosen man never struck
      {run, {3}, 2, true, {false, 500}},            // all struck in turn, but fewer than asked
      {run, {3, 2}, 2, true, {false, 900}},         // a man not chosen before the last
  };
  for (const Case& c : cases) {
    const vimbrel::Verdict v = vimbrel::judgeForecast(c.strikes, c.forecast, c.toSelect, c.countHidden);
    const std::string name = ::testing::PrintToString(c.forecast) + " of " + std::to_string(c.toSelect);
    EXPECT_EQ(v.won, c.want.won) << name;
    EXPECT_EQ(v.ms, c.want.ms) << name;
  }
}

// The tool's attempt is the game's: the same outcome at the same frame as the
// real game played by a script, and the same after other levels were played.
TEST(LevelTool, AnAttemptEqualsTheGamesOwnRun) {
  std::string error;
  auto designs = nlohmann::json::parse(readFile(std::filesystem::path(VIMBREL_SOURCE_RESOURCES) / "levelDesignFile.json"));
  const int level = 20;
  const nlohmann::json& record = designs["level20"];
  auto runner = vimbrel::ForecastRunner::open(VIMBREL_SOURCE_RESOURCES, &error);
  ASSERT_TRUE(runner) << error;
  runner->play(designs["level72"], 72, {1, 2, 3});
  vimbrel::Forecast winner;
  vimbrel::Attempt won;
  for (const auto& f : vimbrel::forecastsOf(vimbrel::menOf(record), 1)) {
    won = runner->play(record, level, f);
    if (won.result == "COMPLETE") {
      winner = f;
      break;
    }
  }
  ASSERT_FALSE(winner.empty());
  runner.reset();

  // Played first in a fresh game, and after other levels: alike to the last bit.
  std::vector<vimbrel::Attempt> fresh, used;
  vimbrel::levels::Pool pool(VIMBREL_SOURCE_RESOURCES, 1);
  ASSERT_TRUE(pool.play({{&record, level, winner, {}}}, fresh, &error)) << error;
  std::vector<vimbrel::levels::Job> jobs;
  for (int other : {72, 2, 38, 20}) jobs.push_back({&designs["level" + std::to_string(other)], other, {1}, {}});
  jobs.push_back({&record, level, winner, {}});
  ASSERT_TRUE(pool.play(jobs, used, &error)) << error;
  EXPECT_EQ(used.back().result, fresh[0].result);
  EXPECT_EQ(used.back().ms, fresh[0].ms);
  EXPECT_EQ(used.back().strikes, fresh[0].strikes);
  EXPECT_EQ(used.back().digest, fresh[0].digest);
  EXPECT_EQ(fresh[0].ms, won.ms);

  // The real game, entering the level and touching the man and the start button.
  TempDir dir;
  const auto& man = record["manInt"][static_cast<std::size_t>(winner.front() - 1)];
  std::ofstream(dir / "script") << "100 tap " << man["xposition"].get<double>() << " " << man["yposition"].get<double>()
                                << "\n200 tap 420 47\n";
  ASSERT_EQ(runGame("--headless --data-dir " + (dir / "data").string() + " --scene stages.level20 --script " +
                    (dir / "script").string() + " --trace " + (dir / "trace").string() + " --frames 900"),
            0);
  const auto trace = testing_support::readTrace(dir / "trace");
  const auto outcomes = testing_support::ofType(trace, "outcome");
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0]["result"], "COMPLETE");
  // The script's tap at 200 ms acts in the first frame at or after it.
  const double startFrame = std::ceil(200 / engine::kFrameMs) * engine::kFrameMs;
  EXPECT_EQ(outcomes[0]["ms"].get<long long>(), std::llround(startFrame + won.ms));
}

// The runs forecasts are judged from stop once every forecast is decided
// (its last man struck, or the end rule's quiet time): on every shipped level
// each forecast is judged as from the whole run, and a chosen man's marker
// that would stop a piece before the verdict is seen alike.
TEST(LevelTool, ARunCutShortWhenEveryForecastIsDecidedJudgesAlike) {
  auto designs = nlohmann::json::parse(readFile(std::filesystem::path(VIMBREL_SOURCE_RESOURCES) / "levelDesignFile.json"));
  std::vector<vimbrel::levels::Job> jobs;
  std::vector<std::vector<vimbrel::Forecast>> forecasts;
  for (int level = 1; level <= 72; ++level) {
    const nlohmann::json& record = designs["level" + std::to_string(level)];
    const auto info = vimbrel::levelInfo(level);
    forecasts.push_back(vimbrel::levels::everyForecast(vimbrel::menOf(record), info.toSelect, info.hidesMenCount));
    std::size_t longest = 0;
    for (const auto& f : forecasts.back()) longest = std::max(longest, f.size());
    jobs.push_back({&record, level, {}, {.recordOnly = true}});
    jobs.push_back({&record, level, {}, {.recordOnly = true, .untilStrikes = longest, .untilQuiet = true}});
  }
  std::vector<vimbrel::Attempt> runs;
  std::string error;
  vimbrel::levels::Pool pool(VIMBREL_SOURCE_RESOURCES, 4);
  ASSERT_TRUE(pool.play(jobs, runs, &error)) << error;
  auto blockedBy = [](const vimbrel::Attempt& run, const vimbrel::Forecast& f, double ms) {
    return std::any_of(run.blocked.begin(), run.blocked.end(), [&](const vimbrel::Strike& b) {
      return b.ms <= ms && std::find(f.begin(), f.end(), b.man) != f.end();
    });
  };
  double cut = 0;
  for (std::size_t i = 0; i < forecasts.size(); ++i) {
    const vimbrel::Attempt& whole = runs[2 * i];
    const vimbrel::Attempt& shorter = runs[2 * i + 1];
    cut += whole.ms - shorter.ms;
    const auto info = vimbrel::levelInfo(static_cast<int>(i) + 1);
    for (const auto& f : forecasts[i]) {
      const auto a = vimbrel::judgeForecast(whole.strikes, f, info.toSelect, info.hidesMenCount);
      const auto b = vimbrel::judgeForecast(shorter.strikes, f, info.toSelect, info.hidesMenCount);
      ASSERT_EQ(a.won, b.won) << "level " << i + 1 << " " << ::testing::PrintToString(f);
      ASSERT_EQ(a.ms, b.ms) << "level " << i + 1 << " " << ::testing::PrintToString(f);
      ASSERT_EQ(blockedBy(whole, f, a.ms), blockedBy(shorter, f, b.ms)) << "level " << i + 1;
    }
  }
  EXPECT_GT(cut, 0) << "no run was cut short";
}

TEST(LevelTool, WorkersGiveTheResultsOfOneInTheSameOrder) {
  auto designs = nlohmann::json::parse(readFile(std::filesystem::path(VIMBREL_SOURCE_RESOURCES) / "levelDesignFile.json"));
  std::vector<vimbrel::levels::Job> jobs;
  for (int level : {2, 20, 38, 72}) {
    const nlohmann::json& record = designs["level" + std::to_string(level)];
    for (const auto& f : vimbrel::forecastsOf(vimbrel::menOf(record), 1)) jobs.push_back({&record, level, f, {}});
  }
  std::vector<vimbrel::Attempt> one, three;
  std::string error;
  vimbrel::levels::Pool single(VIMBREL_SOURCE_RESOURCES, 1), several(VIMBREL_SOURCE_RESOURCES, 3);
  ASSERT_TRUE(single.play(jobs, one, &error)) << error;
  ASSERT_TRUE(several.play(jobs, three, &error)) << error;
  ASSERT_EQ(one.size(), jobs.size());
  ASSERT_EQ(three.size(), jobs.size());
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    EXPECT_EQ(one[i].result, three[i].result) << i;
    EXPECT_EQ(one[i].ms, three[i].ms) << i;
    EXPECT_EQ(one[i].strikes, three[i].strikes) << i;
  }
}

TEST(LevelTool, EveryVerbRunsOnTheShippedDesigns) {
  TempDir dir;
  const auto shipped = std::filesystem::path(VIMBREL_SOURCE_RESOURCES) / "levelDesignFile.json";
  std::filesystem::copy_file(shipped, dir / "designs.json");
  const std::string design = " --design " + (dir / "designs.json").string();
  std::string output;

  ASSERT_EQ(runLevels("measure 7 --json" + design, &output), 0) << output;
  const auto measured = nlohmann::json::parse(output.substr(output.find('{')));
  EXPECT_EQ(measured["level"], 7);
  EXPECT_GE(measured["askedWins"].get<int>(), 1);
  EXPECT_GT(measured["nudges"].get<int>(), 0);

  // Recording again writes the same answer the file holds.
  auto answerOf = [&] { return nlohmann::json::parse(readFile(dir / "designs.json"))["level7"]["answer"]; };
  const auto before = answerOf();
  ASSERT_EQ(runLevels("record --levels 7" + design, &output), 0) << output;
  EXPECT_EQ(answerOf(), before);

  ASSERT_EQ(runLevels("sheet " + (dir / "sheet.png").string() + " --levels 1,2" + design, &output), 0) << output;
  const std::string png = readFile(dir / "sheet.png");
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");

  ASSERT_EQ(runLevels("suggest 1 --tries 6" + design, &output), 0) << output;
  std::istringstream lines(output);
  int records = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] != '{') continue;
    const auto record = nlohmann::json::parse(line);
    EXPECT_TRUE(record.contains("manInt"));
    ++records;
  }
  // Each kept suggestion is announced by a comment line before its record.
  std::size_t kept = 0;
  for (std::size_t at = output.find("suggestion "); at != std::string::npos; at = output.find("suggestion ", at + 1)) ++kept;
  EXPECT_EQ(static_cast<std::size_t>(records), kept) << output;
  EXPECT_NE(output.find("variations of level 1 kept"), std::string::npos) << output;
}

TEST(LevelTool, ATermSignalStopsTheToolAndItsWorkers) {
  // Every forecast of every level through the game: seconds of work, stopped
  // a moment after its workers start.
  const pid_t tool = ::fork();
  ASSERT_GE(tool, 0);
  if (tool == 0) {
    const int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, 1), ::dup2(quiet, 2);
    ::execl(VIMBREL_LEVELS_BINARY, VIMBREL_LEVELS_BINARY, "measure", "--exact", "--no-fairness", "-j", "3",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Sent once the tool has started workers, so that its stop handler is in
  // place: sooner, while a loaded machine still loads the program, the signal
  // would end it as it ends any program.
  const std::string children = "/proc/" + std::to_string(tool) + "/task/" + std::to_string(tool) + "/children";
  for (int wait = 0; wait < 3000 && readFile(children).empty(); ++wait) ::usleep(10 * 1000);
  ::usleep(200 * 1000);
  ::kill(tool, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(tool, &status, 0), tool);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
}
