// The scene "shop": the lives count in a header, the strip of purchase rows
// with the restore row, and the side menu.
#pragma once

#include "engine/runtime/scene_manager.h"

namespace vimbrel {

class Game;

class ShopScene final : public engine::Scene {
 public:
  explicit ShopScene(Game& game);
  engine::Group& newScene() override;

 private:
  Game& game_;
};

}  // namespace vimbrel
