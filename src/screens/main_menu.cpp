#include "screens/main_menu.h"

#include "app/game.h"
#include "app/screen_parts.h"

namespace vimbrel {

engine::Group& MainMenuScene::newScene() {
  auto& display = game_.engine.display();
  engine::Group& group = display.newGroup();
  addBackground(display, group);
  addFrameOverlay(display, group);
  addTitle(display, group, "Vimbrel");
  return group;
}

}  // namespace vimbrel
