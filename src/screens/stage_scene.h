// The scenes "stages.stage1" to "stages.stage4": a stage's 18 levels as a
// grid of 6 columns and 3 rows of level buttons, built by `levelSelect`.
#pragma once

#include "engine/runtime/scene_manager.h"

namespace vimbrel {

class Game;

class StageScene final : public engine::Scene {
 public:
  /// The grid of stage 1..4.
  StageScene(Game& game, int stage);
  engine::Group& newScene() override;

 private:
  Game& game_;
  int stage_;
};

}  // namespace vimbrel
