// The scene "mainMenu". For now it shows the title over the background; its
// buttons and events come with the menus.
#pragma once

#include "engine/scene/scene_manager.h"

namespace vimbrel {

class Game;

class MainMenuScene final : public engine::Scene {
 public:
  explicit MainMenuScene(Game& game) : game_(game) {}
  engine::Group& newScene() override;

 private:
  Game& game_;
};

}  // namespace vimbrel
