#include "screens/shop_scene.h"

#include "app/game.h"
#include "app/screen_parts.h"
#include "engine/runtime/engine.h"
#include "play/add_menu.h"
#include "play/purchase_rows.h"
#include "screens/side_menu.h"
#include "services/ultimate_interactions.h"

namespace vimbrel {

ShopScene::ShopScene(Game& game) : game_(game) {
  // The shop's own side menu starts closed. A player who came here through
  // an open side or pause menu (which leaves `paused` true) would otherwise
  // find the watch-ad and restore rows dead until he opened and closed it.
  game_.addMenu.paused = false;
}

engine::Group& ShopScene::newScene() {
  auto& display = game_.engine.display();
  engine::Group& group = display.newGroup();
  display.setBackgroundColor(kSceneBackground);
  addBackground(display, group);
  addFrameOverlay(display, group);

  // The header takes no touches on this screen.
  display.newImage(group, "assets/sideMenu/shop.png", 61.62f, 54.86f).setPosition(240, 48);
  display.newImage(group, "assets/sideMenu/menuHeart.png", 15.2f, 13.53f).setPosition(240, 36);
  engine::Text& lives =
      display.newText(group, std::to_string(game_.saveTable.lives.number), 240, 60, kFontName, 12);
  lives.setFillColor({0, 0, 0, 1});
  UltimateInteractions::markCounter(lives, CounterKind::Lives);
  game_.livesText = lives.textHandle();

  const engine::ScrollView strip = engine::ScrollView::create(
      game_.engine, group,
      {.left = 18, .top = 150, .width = 444, .height = 163, .marginAfter = 20});
  addPurchaseRows(game_, strip, game_.livesText, RowsPlace::Shop);
  menuSideMenu(game_, group, "mainMenu");
  // Last, above the side menu's closed arrow; the open side menu raises itself above it.
  if (engine::Group* window = strip.window()) group.insert(*window);
  return group;
}

}  // namespace vimbrel
