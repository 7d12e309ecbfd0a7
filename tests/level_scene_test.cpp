// Entering a level scene: what it writes into the design table and the
// progress record, the catalogue's exceptions, and a damaged design.
#include <gtest/gtest.h>

#include "engine/storage/preference_store.h"
#include "play/level_design.h"
#include "play/level_scene.h"
#include "support.h"

using testing_support::HeadlessGame;
using testing_support::readFile;

namespace {

// Each test enters levels through the scene manager and then compares three places: the live game
// state, the save table kept in preferences, and the design file on disk. SetUp enters the game
// first, since the scene changes and reads below work on an entered game. googletest builds a new
// fixture for each test, so changes made to the game object in one test do not reach the next.
class LevelEntry : public ::testing::Test {
 protected:
  void SetUp() override { game.enter(); }

  // Runs one frame after the request, then confirms the scene by name, because a level's effects
  // on the tables can only be checked once it is current.
  void enterLevel(int n) {
    game.engine().scenes().gotoScene(vimbrel::levelSceneName(n));
    game.frames(1);
    ASSERT_EQ(game.engine().scenes().currentName(), vimbrel::levelSceneName(n));
  }
  // Decodes the table from preferences on each call, so a change made only in memory does not show
  // here.
  vimbrel::SaveTable stored() { return *vimbrel::loadSaveTable(game.engine().preferences(), game.engine().trace()); }
  // Parses the file afresh on each call and throws on malformed JSON, so the damaged-file test
  // compares raw text instead.
  nlohmann::json workingFile() {
    return nlohmann::json::parse(readFile(game.engine().folders().document(vimbrel::kDesignFileName)));
  }

  HeadlessGame game;
};

}  // namespace

// The counter holds a position within the stage, not a level number: level 30 is position 12 of
// stage 2 and level 31 is 13. Starting from 5, level 30 raises it to 12, and level 20, at position
// 2, leaves it there.
TEST_F(LevelEntry, StageCounterKeepsTheHighestPositionEntered) {
  auto& table = game.game().saveTable;
  table.stageUnlocked(2) = 5;
  game.game().saveTheTable();

  enterLevel(30);
  EXPECT_EQ(stored().stageUnlocked(2), 12);
  enterLevel(20);
  EXPECT_EQ(stored().stageUnlocked(2), 12);
  enterLevel(31);
  EXPECT_EQ(stored().stageUnlocked(2), 13);
  enterLevel(1);
  EXPECT_EQ(stored().stageUnlocked(1), 1);
  EXPECT_EQ(stored().levelNumber, 1);
}

TEST_F(LevelEntry, ScenesTwentyFourAndTwentyFiveSwapDesignsAndKeepTheirOwnProgress) {
  enterLevel(24);
  auto table = stored();
  EXPECT_EQ(table.levelNumber, 24);
  EXPECT_TRUE(table.level(24).unlocked);
  EXPECT_EQ(table.level(24).toSelect, 1);
  EXPECT_FALSE(table.level(25).unlocked);
  // Scene 24 plays the design record of level 25, so its count of 1 lands under that key, while
  // its progress stays under 24.
  EXPECT_EQ(workingFile()["level25"]["toSelect"], 1);

  enterLevel(25);
  table = stored();
  EXPECT_EQ(table.levelNumber, 25);
  EXPECT_TRUE(table.level(25).unlocked);
  EXPECT_EQ(table.level(25).toSelect, 2);
  EXPECT_EQ(workingFile()["level24"]["toSelect"], 2);
}

TEST_F(LevelEntry, LevelNineteenHasItsOwnGravityAndTheNextSetsItBack) {
  enterLevel(19);
  EXPECT_FLOAT_EQ(game.engine().physics().gravityY(), 8);
  enterLevel(20);
  EXPECT_FLOAT_EQ(game.engine().physics().gravityY(), 9);
  EXPECT_FALSE(game.engine().physics().running());  // paused until start
}

TEST_F(LevelEntry, EntryRewritesTheWorkingFileWithTheCataloguesCount) {
  auto design = workingFile();
  design["level7"]["toSelect"] = 3;
  design["level7"]["selected"] = 2;
  design["level7"]["designerNote"] = "kept";  // an editor's key survives the rewrite
  ASSERT_TRUE(vimbrel::saveLevelDesign(game.game(), design));

  enterLevel(7);
  const auto after = workingFile();
  EXPECT_EQ(after["level7"]["toSelect"], 2);
  EXPECT_EQ(after["level7"]["selected"], 0);
  EXPECT_EQ(after["level7"]["designerNote"], "kept");
  EXPECT_EQ(stored().level(7).toSelect, 2);
  EXPECT_TRUE(stored().level(7).unlocked);
}

TEST_F(LevelEntry, StageFourHidesTheMenCountInMemoryUntilTheNextSave) {
  enterLevel(55);
  // showMan is optional, and an empty optional is not equal to false, so this also proves that a
  // value was set.
  EXPECT_EQ(game.game().saveTable.level(55).showMan, false);
  EXPECT_FALSE(stored().level(55).showMan.has_value());
  game.game().saveTheTable();  // the next save of the level, whoever makes it
  EXPECT_EQ(stored().level(55).showMan, false);

  enterLevel(40);
  EXPECT_FALSE(game.game().saveTable.level(40).showMan.has_value());
}

TEST_F(LevelEntry, DamagedDesignFileShowsAMessageAndIsNotOverwritten) {
  const auto file = game.engine().folders().document(vimbrel::kDesignFileName);
  // The temporary stream closes at the end of this statement, so the cut-off JSON is on disk
  // before the level reads it.
  std::ofstream(file, std::ios::trunc) << "{\"level1\": {";
  enterLevel(1);
  auto* scene = dynamic_cast<vimbrel::LevelScene*>(game.engine().scenes().current());
  ASSERT_NE(scene, nullptr);
  EXPECT_FALSE(scene->designError().empty());
  EXPECT_EQ(readFile(file), "{\"level1\": {");
  EXPECT_FALSE(game.events("error").empty());
}

TEST_F(LevelEntry, MissingLevelRecordShowsAMessage) {
  auto design = workingFile();
  design.erase("level5");
  ASSERT_TRUE(vimbrel::saveLevelDesign(game.game(), design));
  enterLevel(5);
  auto* scene = dynamic_cast<vimbrel::LevelScene*>(game.engine().scenes().current());
  ASSERT_NE(scene, nullptr);
  EXPECT_NE(scene->designError().find("level5"), std::string::npos);
}

TEST_F(LevelEntry, RestartShowsLoadingForOneSecondThenTheSameLevel) {
  enterLevel(12);
  game.engine().scenes().gotoScene("levelRestart");
  game.frames(1);
  EXPECT_EQ(game.engine().scenes().currentName(), "levelRestart");
  // At 60 frames a second this makes 60 frames since the request, with loading still shown; two
  // more must bring the level back.
  game.frames(59);
  EXPECT_EQ(game.engine().scenes().currentName(), "levelRestart");
  game.frames(2);
  EXPECT_EQ(game.engine().scenes().currentName(), "stages.level12");
  EXPECT_FALSE(game.game().started);
}

// Builds its own game instead of using the fixture, because the debug option has to be passed to
// the constructor.
TEST(EditorMode, LevelsUseTheEditorCopyAndNeverTheWorkingFile) {
  engine::Options options;
  options.debug = true;
  HeadlessGame game(options);
  game.enter();
  const auto file = game.engine().folders().document(vimbrel::kDesignFileName);
  const std::string before = readFile(file);

  // The first entry starts the editor's copy from the working file.
  game.engine().scenes().gotoScene("stages.level7");
  game.frames(1);
  auto stored = game.engine().preferences().get(vimbrel::kDesignPreferenceKey);
  ASSERT_TRUE(stored);
  auto table = nlohmann::json::parse(*stored);
  EXPECT_EQ(table["level7"]["toSelect"], 2);
  EXPECT_EQ(readFile(file), before);

  // Later entries read the editor's copy, with what a designer changed in it.
  table["level7"]["designerNote"] = "moved a ball";
  ASSERT_TRUE(game.engine().preferences().set(vimbrel::kDesignPreferenceKey, table.dump()));
  // Going to the scene that is already current enters it again, which is how the edited note
  // reaches levelDesign.
  game.engine().scenes().gotoScene("stages.level7");
  game.frames(1);
  EXPECT_EQ(game.game().levelDesign["level7"]["designerNote"], "moved a ball");
  EXPECT_EQ(readFile(file), before);
}

TEST_F(LevelEntry, EnteringALevelAgainLeavesTheStoredRecordUnwritten) {
  enterLevel(30);
  auto& store = game.engine().preferences();
  // The same record in another layout: only a write would put it back in the game's own.
  const std::string spaced = stored().toJson().dump(2);
  ASSERT_TRUE(store.set(vimbrel::kSaveTableKey, spaced));

  enterLevel(30);
  // Equal text, indentation included, shows that nothing was written, which comparing parsed
  // tables could not.
  EXPECT_EQ(store.get(vimbrel::kSaveTableKey), spaced);

  enterLevel(31);  // a new level of the stage moves the record on
  EXPECT_NE(store.get(vimbrel::kSaveTableKey), spaced);
  EXPECT_EQ(stored().levelNumber, 31);
}
