#include "play/level_catalogue.h"

#include <array>
#include <stdexcept>

#include "app/save_table.h"

namespace vimbrel {
namespace {

// Men to choose, by scene (these govern over any stored value).
constexpr std::array<int, kLevelCount> kToSelect = {
    1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 4,  // stage 1
    1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 2, 3, 4, 3,  // stage 2
    1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 5,  // stage 3
    2, 5, 5, 2, 3, 5, 2, 3, 4, 4, 2, 3, 3, 2, 3, 3, 3, 2,  // stage 4
};

}  // namespace

LevelInfo levelInfo(int scene) {
  if (scene < 1 || scene > kLevelCount) throw std::out_of_range("no level " + std::to_string(scene));
  LevelInfo info;
  info.scene = scene;
  info.stage = stageOfLevel(scene);
  info.position = inStageNumber(scene);
  // Scenes 24 and 25 show each other's design. Each keeps its own progress:
  // sharing the level entries too would lock, on the grid, the level just played.
  info.record = scene == 24 ? 25 : scene == 25 ? 24 : scene;
  info.toSelect = kToSelect[static_cast<std::size_t>(scene - 1)];
  info.gravityY = scene == 19 ? 8 : 9;
  info.backgroundHeight = scene == 3 ? 352 : 360;
  info.startButtonY = scene == 3 ? 50 : 47;
  info.hidesMenCount = info.stage == 4;
  return info;
}

std::string levelSceneName(int scene) { return "stages.level" + std::to_string(scene); }

}  // namespace vimbrel
