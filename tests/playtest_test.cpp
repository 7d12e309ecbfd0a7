// The play-test verbs of the level tool, through the real binary: a blind
// play-tester's still picture, and his forecast played as a player would,
// told only as a watcher would see it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "support.h"

using testing_support::readFile;
using testing_support::TempDir;

namespace {

int runLevels(const std::string& arguments, std::string* output, bool withErrors = true) {
  TempDir capture;
  const std::string command = std::string(VIMBREL_LEVELS_BINARY) + " " + arguments + " > " +
                              (capture / "out").string() + (withErrors ? " 2>&1" : " 2>/dev/null");
  const int status = std::system(command.c_str());
  *output = readFile(capture / "out");
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Width and height from a PNG's header.
std::pair<unsigned, unsigned> pngSize(const std::string& png) {
  if (png.size() < 24 || png.substr(1, 3) != "PNG") return {0, 0};
  auto word = [&png](std::size_t at) {
    unsigned v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(png[at + i]);
    return v;
  };
  return {word(16), word(20)};
}

const std::string kResources = std::string(" --resources ") + VIMBREL_SOURCE_RESOURCES;

nlohmann::json shippedRecord(const std::string& key) {
  return nlohmann::json::parse(
      readFile(std::filesystem::path(VIMBREL_SOURCE_RESOURCES) / "levelDesignFile.json"))[key];
}

// The tag a play-tester sees over man `index` (1-based) of a level whose men
// stand in distinct columns: his place counted from the left.
int tagOf(const nlohmann::json& record, int index) {
  const auto& men = record["manInt"];
  const double x = men[static_cast<std::size_t>(index - 1)]["xposition"].get<double>();
  int tag = 1;
  for (const auto& man : men) tag += man["xposition"].get<double>() < x ? 1 : 0;
  return tag;
}

}  // namespace

TEST(PlayTest, StillIsThePlayersScreenAtTheSizeAsked) {
  TempDir dir;
  std::string output;
  ASSERT_EQ(runLevels("still 2 " + (dir / "a.png").string() + kResources, &output), 0) << output;
  EXPECT_EQ(pngSize(readFile(dir / "a.png")), std::make_pair(960u, 720u));
  ASSERT_EQ(
      runLevels("still 60 " + (dir / "b.png").string() + " --size 480x360" + kResources, &output),
      0)
      << output;
  EXPECT_EQ(pngSize(readFile(dir / "b.png")), std::make_pair(480u, 360u));
  EXPECT_EQ(runLevels("still 2 " + (dir / "c.png").string() + " --size 480" + kResources, &output),
            2);
  EXPECT_NE(output.find("--size"), std::string::npos) << output;
}

TEST(PlayTest, PlaySaysOnlyWhoBurstWhenAndTheOutcome) {
  // Level 1: one man to choose, and the men are placed out of their order
  // from the left, which the tags follow (so they tell nothing of how the
  // designer placed them): the answer is named by its tag, and the first man
  // struck, so choosing another loses.
  const auto record = shippedRecord("level1");
  const int answerIndex = record["answer"]["forecast"][0].get<int>();
  const int answer = tagOf(record, answerIndex);
  ASSERT_NE(answer, answerIndex) << "level 1 no longer shows tags that differ from placement";
  const int wrong = answer == 1 ? 2 : 1;
  const std::regex allowed(R"((man \d+ at \d+\.\d\d s|COMPLETE|TRY AGAIN))");
  for (const auto& [forecast, result] :
       {std::pair{answer, "COMPLETE"}, std::pair{wrong, "TRY AGAIN"}}) {
    std::string output;
    ASSERT_EQ(
        runLevels("play 1 --forecast " + std::to_string(forecast) + kResources, &output, false), 0)
        << output;
    std::istringstream lines(output);
    std::vector<std::string> said;
    for (std::string line; std::getline(lines, line);) {
      EXPECT_TRUE(std::regex_match(line, allowed)) << line;
      said.push_back(line);
    }
    ASSERT_GE(said.size(), 2u) << output;
    EXPECT_EQ(said.back(), result) << output;
    EXPECT_EQ(said.front().rfind("man " + std::to_string(answer) + " at ", 0), 0u) << output;
  }
}

TEST(PlayTest, FramesFollowTheRunUntilTheOutcome) {
  TempDir dir;
  std::string output;
  const auto record = shippedRecord("level1");
  const int answer = tagOf(record, record["answer"]["forecast"][0].get<int>());
  ASSERT_EQ(runLevels("play 1 --forecast " + std::to_string(answer) + " --frames-dir " +
                          (dir / "frames").string() + kResources,
                      &output, false),
            0)
      << output;
  ASSERT_NE(output.find("COMPLETE"), std::string::npos) << output;
  std::size_t frames = 0;
  for (const auto& file : std::filesystem::directory_iterator(dir / "frames")) {
    EXPECT_EQ(pngSize(readFile(file.path())), std::make_pair(960u, 720u)) << file.path();
    ++frames;
  }
  // The deciding strike comes at about 1.1 s and the outcome 2 s later: one
  // frame every 0.25 s from the start to then, and one when it shows.
  EXPECT_GE(frames, 12u);
  EXPECT_LE(frames, 16u);
  EXPECT_TRUE(std::filesystem::exists(dir / "frames" / "frame-0000.png"));
}

TEST(PlayTest, AForecastThePlayerCouldNotMakeIsRefused) {
  // Level 2 has three men and asks for one; level 60 lets a player choose all
  // of its men, but not one more than it shows.
  const auto design = nlohmann::json::parse(
      readFile(std::filesystem::path(VIMBREL_SOURCE_RESOURCES) / "levelDesignFile.json"));
  const int men60 = design.at("level60").at("manCount").get<int>();
  std::string everyManAndOneMore;
  for (int man = 1; man <= men60 + 1; ++man)
    everyManAndOneMore += (man > 1 ? "," : "") + std::to_string(man);
  for (const std::string& arguments :
       {std::string("play 2 --forecast 4"), std::string("play 2 --forecast 0"),
        std::string("play 2 --forecast 1,2"), std::string("play 60 --forecast 1,1"),
        "play 60 --forecast " + everyManAndOneMore, std::string("play 2 --forecast x"),
        std::string("play 2 --forecast 1,,2"), std::string("play 2 --forecast \"\"")}) {
    std::string output;
    EXPECT_EQ(runLevels(arguments + kResources, &output), 2) << arguments;
    EXPECT_EQ(output.find("COMPLETE"), std::string::npos) << arguments << ": " << output;
    EXPECT_EQ(output.find("TRY AGAIN"), std::string::npos) << arguments << ": " << output;
    EXPECT_NE(output.find("vimbrel-levels: "), std::string::npos) << arguments << ": " << output;
  }
}
