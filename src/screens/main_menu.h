// The scene "mainMenu", the game's home screen: the title, a row of five
// stick men, and the settings, play and shop buttons. Entering it with sound
// on starts the soundtrack, the one place where it is started.
#pragma once

#include "engine/runtime/scene_manager.h"

namespace vimbrel {

class Game;

class MainMenuScene final : public engine::Scene {
 public:
  /// Sends "Accessed Main Menu".
  explicit MainMenuScene(Game& game);
  engine::Group& newScene() override;

 private:
  Game& game_;
};

}  // namespace vimbrel
