// The level tool through its real binary: bad command lines, and the export of
// the editor's designs into a design file.
#include <gtest/gtest.h>

#include "support.h"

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
  for (const std::string arguments : {"", "solve", "solve 73", "solve x", "dance", "export", "check --design"}) {
    std::string output;
    EXPECT_EQ(runLevels(arguments, &output), 2) << arguments;
    EXPECT_NE(output.find("usage:"), std::string::npos) << arguments;
  }
}

TEST(LevelTool, ExportWritesTheEditorsDesignsAsADesignFile) {
  TempDir dir;
  std::string output;
  EXPECT_NE(runLevels("export " + (dir / "data").string() + " " + (dir / "out.json").string(), &output), 0);

  // Entering a level in editor mode makes the editor's copy of the designs.
  ASSERT_EQ(runGame("--headless --debug --data-dir " + (dir / "data").string() + " --scene stages.level3 --frames 3"),
            0);
  ASSERT_EQ(runLevels("export " + (dir / "data").string() + " " + (dir / "out.json").string(), &output), 0) << output;
  const auto exported = nlohmann::json::parse(readFile(dir / "out.json"));
  const auto shipped =
      nlohmann::json::parse(readFile(std::filesystem::path(VIMBREL_SOURCE_RESOURCES) / "levelDesignFile.json"));
  EXPECT_EQ(exported.size(), 72u);
  EXPECT_EQ(exported["level3"]["toSelect"], 1);
  EXPECT_EQ(exported["level20"], shipped["level20"]);
}
