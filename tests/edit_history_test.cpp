// The editor's undo history: one step per stored change of the design, undo
// and redo give back exactly the text stored, a new edit forgets what was
// undone, and choosing men is no edit.
#include <gtest/gtest.h>

#include "editor/edit_history.h"

using vimbrel::editor::EditHistory;

namespace {

nlohmann::json at(double x) { return {{"boxInt", {{{"xposition", x}}}}, {"selected", 0}}; }

}  // namespace

TEST(EditHistory, UndoAndRedoGiveBackWhatWasStoredStepByStep) {
  EditHistory history;
  history.enter(5, at(100));
  EXPECT_FALSE(history.undo()) << "nothing to undo on entry";
  EXPECT_FALSE(history.stored(at(100))) << "stored unchanged";
  EXPECT_TRUE(history.stored(at(110)));
  EXPECT_TRUE(history.stored(at(120)));
  // 120.0 and 120 are equal numbers but not the same stored text.
  const nlohmann::json asFloat = at(120);
  nlohmann::json asInt = at(120);
  asInt["boxInt"][0]["xposition"] = 120;
  EXPECT_TRUE(history.stored(asInt));

  nlohmann::json chosen = asInt;
  chosen["selected"] = 1;
  EXPECT_FALSE(history.stored(chosen)) << "choosing a man is no edit";

  EXPECT_EQ(history.undo()->dump(), asFloat.dump());
  EXPECT_EQ(history.undo()->dump(), at(110).dump());
  EXPECT_EQ(history.redo()->dump(), asFloat.dump());
  EXPECT_EQ(history.undo()->dump(), at(110).dump());
  EXPECT_EQ(history.undo()->dump(), at(100).dump());
  EXPECT_FALSE(history.undo());
  EXPECT_EQ(history.redo()->dump(), at(110).dump());

  // A new edit after an undo forgets the steps undone.
  EXPECT_TRUE(history.stored(at(200)));
  EXPECT_FALSE(history.redo());
  EXPECT_EQ(history.undo()->dump(), at(110).dump());

  // The same level entered again (a rebuild) keeps its steps; another level starts afresh.
  history.enter(5, at(110));
  EXPECT_EQ(history.undoSteps(), 1u);
  history.enter(6, at(0));
  EXPECT_EQ(history.undoSteps(), 0u);
  EXPECT_EQ(history.redoSteps(), 0u);
}

TEST(EditHistory, KeepsTheLatestStepsOnly) {
  EditHistory history;
  history.enter(1, at(0));
  for (int i = 1; i <= static_cast<int>(EditHistory::kDepth) + 5; ++i) history.stored(at(i));
  int undone = 0;
  while (history.undo()) ++undone;
  EXPECT_EQ(undone, static_cast<int>(EditHistory::kDepth));
}
