// The scene registry: every scene name of the game and what makes it.
#include <memory>

#include "app/game.h"
#include "app/loading.h"
#include "screens/main_menu.h"

namespace vimbrel {

void registerScenes(Game& game) {
  auto& scenes = game.engine.scenes();
  scenes.registerScene("loading", [&game] { return std::make_unique<LoadingScene>(game); });
  scenes.registerScene("mainMenu", [&game] { return std::make_unique<MainMenuScene>(game); });
}

}  // namespace vimbrel
