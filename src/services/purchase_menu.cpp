#include "services/purchase_menu.h"

#include "app/game.h"
#include "services/purchase_rows.h"

namespace vimbrel {

void openPurchaseMenu(Game& game, engine::Group& group, engine::Handle<engine::Text> counterText,
                      engine::Handle<engine::DisplayObject> heart,
                      engine::Handle<engine::DisplayObject> basket) {
  auto& display = game.engine.display();
  engine::Group& menu = display.newGroup();
  game.menuGroup = menu.groupHandle();
  // The end-of-level menu already darkens the screen.
  game.tintAlpha = game.addMenu.endMenuShowing ? 0.01f : 0.8f;

  engine::Image& tint = display.newImage(menu, "assets/in-gameMenu/mainBackground.png", 480, 360);
  tint.setPosition(240, 180);
  tint.setAlpha(game.tintAlpha);
  // Each tint closes its own menu: start buttons pressed again stack menus,
  // and the one below must still close once the top one has.
  const engine::Handle<engine::Group> own = menu.groupHandle();
  const bool fromBasket = basket.alive();
  tint.addTouchListener([&game, own, fromBasket](const engine::TouchEvent& e) {
    if (e.phase == engine::TouchPhase::Ended) {
      if (fromBasket) game.addMenu.basketPressed = false;
      if (engine::Group* m = own.get()) AddMenu::clearGroup(*m);
    }
    return true;  // nothing of the level beneath reacts
  });

  // Panel and title take no touches: a touch ending on them reaches the tint.
  display.newImage(menu, "assets/in-gameMenu/background.png", 277.5f, 262.5f).setPosition(240, 180);
  engine::Text& title = display.newText(menu, "SHOP", 240, 108, kFontName, 38);
  title.setFillColor({0, 0, 0, 1});

  const engine::ScrollView strip = engine::ScrollView::create(
      game.engine, menu,
      {.left = 117.9f, .top = 150, .width = 245, .height = 163, .marginAfter = 20});
  addPurchaseRows(game, strip, counterText, RowsPlace::InLevel);

  group.insert(menu);
  group.toFront();
  if (fromBasket) {
    // The lives display stays seen above the tint.
    for (const engine::Handle<engine::DisplayObject>& keep :
         {basket, heart, engine::Handle<engine::DisplayObject>(counterText)}) {
      if (engine::DisplayObject* o = keep.get(); o && o->parent() == &group) o->toFront();
    }
  }
}

}  // namespace vimbrel
