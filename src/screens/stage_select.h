// The scene "stageSelect": the four stages as big buttons on a strip that
// scrolls sideways, each with its progress ("7/18"); a stage button opens
// that stage's level grid. No stage is ever locked.
#pragma once

#include "engine/runtime/scene_manager.h"

namespace vimbrel {

class Game;

class StageSelectScene final : public engine::Scene {
 public:
  /// Sends "Accessed Stage Select".
  explicit StageSelectScene(Game& game);
  engine::Group& newScene() override;

 private:
  Game& game_;
};

}  // namespace vimbrel
