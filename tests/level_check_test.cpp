// What the editor's level check says for what the level tool answers.
#include <gtest/gtest.h>

#include "editor/level_check.h"

using vimbrel::editor::checkAnswer;

// checkAnswer gets the asked level, all the tool wrote and its exit status, and gives the two
// lines to show. A winRate is a share and is shown in percent: 0.05 becomes 5%.
TEST(LevelCheck, TheToolsMeasureComesToTwoLines) {
  struct Case {
    const char* output;
    int status;
    std::vector<std::string> answer;
  };
  const Case cases[] = {
      {R"({"level":5,"askedWins":1,"askedForecasts":2,"winRate":0.5})" "\n", 0,
       {"Level 5: 1 of 2 forecasts win", "A blind guess wins 50% of the time"}},
      // Only the asked level's line counts, among whatever else was written.
      {"a note\n{\"level\":4,\"askedWins\":9}\n{\"level\":5,\"askedWins\":3,\"askedForecasts\":60,\"winRate\":0.05}", 0,
       {"Level 5: 3 of 60 forecasts win", "A blind guess wins 5% of the time"}},
      {R"({"level":5,"askedWins":0,"askedForecasts":6,"winRate":0})", 0,
       {"Level 5: none of 6 forecasts wins", "It cannot be won"}},
      {R"({"level":5,"problem":"no man to choose"})", 0, {"Level 5 cannot be checked:", "no man to choose"}},
      {R"({"level":"5","askedWins":"lots"})" "\nvimbrel-levels: the design file is no JSON\n", 2,
       {"The level tool gave no answer (exit 2)", R"({"level":"5","askedWins":"lots"})"}},
      {"", -1, {"The level tool gave no answer (exit -1)", "and wrote nothing"}},
  };
  // The level asked for is 5 throughout. In the case with \"5\" as a string the line is not taken
  // as a measure but quoted, and only the first line of the output is repeated. The empty output
  // gets words of its own.
  for (const Case& c : cases) EXPECT_EQ(checkAnswer(5, c.output, c.status), c.answer) << c.output;
}
