/*
 * Fills a titled screen with a stage's level buttons, turning each in-stage number into a level
 * number for the save table and a place in the grid.
 */
#include "screens/stage_scene.h"

#include <array>
#include <string>

#include "app/game.h"
#include "app/language.h"
#include "app/screen_parts.h"
#include "engine/runtime/engine.h"
#include "screens/game_logic.h"
#include "screens/side_menu.h"

namespace vimbrel {
namespace {

constexpr int kColumns = 6;
constexpr std::array<float, kColumns> kColumnX = {90, 150, 210, 270, 330, 390};
// Rows times columns must reach kLevelsPerStage, as newScene indexes both arrays by it.
constexpr std::array<float, 3> kRowY = {120, 200, 280};

}  // namespace

StageScene::StageScene(Game& game, int stage) : game_(game), stage_(stage) {}

engine::Group& StageScene::newScene() {
  auto& display = game_.engine.display();
  engine::Group& group = newTitledScreen(display, fill(tr("STAGE {stage}"), {{"stage", std::to_string(stage_)}}), 60);
  menuSideMenu(game_, group, "stageSelect");

  // Row 1 holds the in-stage numbers 1 to 6, row 2 7 to 12, row 3 13 to 18.
  for (int i = 1; i <= kLevelsPerStage; ++i) {
    // Stage 2, number 8: level 18 * 1 + 8 = 26, column 7 % 6 = 1 (x 150), row 7 / 6 = 1 (y 200).
    const int level = kLevelsPerStage * (stage_ - 1) + i;
    game_.gameLogic.levelSelect(group, game_.saveTable.level(level), kColumnX[(i - 1) % kColumns],
                                kRowY[(i - 1) / kColumns], stage_);
  }
  return group;
}

}  // namespace vimbrel
