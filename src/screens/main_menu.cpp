#include "screens/main_menu.h"

#include <string>

#include "app/game.h"
#include "app/screen_buttons.h"
#include "app/screen_parts.h"
#include "engine/runtime/engine.h"

namespace vimbrel {
namespace {

// The three buttons on one line, the play button big in the middle, and the
// men standing in a row beneath them.
constexpr float kButtonsY = 165;
constexpr float kSideButtonX = 140;  // from the centre
constexpr float kMenY = 290, kManSpacing = 42;

// The event when the touch begins (the touch goes on to the button's rule),
// the scene change when it ends on the button.
void addButton(Game& game, engine::DisplayObject& button, std::string event, std::string scene) {
  button.addTouchListener([&game, event = std::move(event)](const engine::TouchEvent& e) {
    if (e.phase == engine::TouchPhase::Began) game.engine.analytics().logEvent(event);
    return false;
  });
  onEnded(game, button, [&game, scene = std::move(scene)] { game.engine.scenes().gotoScene(scene); });
}

}  // namespace

MainMenuScene::MainMenuScene(Game& game) : game_(game) {
  game_.engine.analytics().logEvent("Accessed Main Menu");
}

engine::Group& MainMenuScene::newScene() {
  auto& display = game_.engine.display();
  engine::Group& group = display.newGroup();
  display.setBackgroundColor(kSceneBackground);
  // `bool` of `sound` true means the sound is off.
  if (!game_.saveTable.sound.boolean) game_.sound.backgroundSound();

  addBackground(display, group);
  addFrameOverlay(display, group);
  addTitle(display, group, "VIMBREL");
  for (int i = -2; i <= 2; ++i) {
    placeImage(display, group, "assets/mainMenu/man-complete.png", 29, 76, 240 + kManSpacing * static_cast<float>(i),
               kMenY);
  }
  engine::Image& settings = placeImage(display, group, "assets/mainMenu/settingsButton.png", 92, 81,
                                       240 - kSideButtonX, kButtonsY);
  engine::Image& play = placeImage(display, group, "assets/mainMenu/playButton.png", 139, 122, 240, kButtonsY);
  engine::Image& shop = placeImage(display, group, "assets/mainMenu/purchaseButton.png", 92, 81,
                                   240 + kSideButtonX, kButtonsY);
  addButton(game_, settings, "Game Settings Pressed", "settings");
  addButton(game_, play, "Play Pressed", "stageSelect");
  addButton(game_, shop, "Shop Pressed(Menu)", "shop");
  return group;
}

}  // namespace vimbrel
