#include "play/purchase_menu.h"

#include "app/game.h"
#include "app/language.h"
#include "app/screen_buttons.h"
#include "engine/runtime/engine.h"
#include "play/add_menu.h"
#include "play/purchase_rows.h"

namespace vimbrel {
namespace {

struct Place {
  float x, y, width, height;
};
// From y 80, just under the lives display, to y 310.
constexpr Place kPanel{240, 195, 277.5f, 230};
constexpr float kTitleY = 106;
constexpr float kCloseX = 357, kCloseY = 102;
// A card is 185 by 163; the window is a card and a little air wide.
constexpr float kCardHeight = 163, kStripWidth = 193, kStripTop = 128;
constexpr float kArrowsApart = 118;

}  // namespace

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
  auto close = [&game, own, fromBasket] {
    if (fromBasket) game.addMenu.basketPressed = false;
    if (engine::Group* m = own.get()) AddMenu::clearGroup(*m);
  };
  tint.addTouchListener([close](const engine::TouchEvent& e) {
    if (e.phase == engine::TouchPhase::Ended) close();
    return true;  // nothing of the level beneath reacts
  });

  // Panel and title take no touches: a touch ending on them reaches the tint.
  // The panel starts below the lives display, which stays seen above it, and
  // holds the cards whole with a margin all round.
  placeImage(display, menu, "assets/in-gameMenu/background.png", kPanel.width, kPanel.height, kPanel.x, kPanel.y);
  engine::Text& title = display.newText(menu, tr("SHOP"), 240, kTitleY, kFontName, 34);
  title.setMaxWidth(240);
  title.setFillColor({0, 0, 0, 1});
  onEnded(game, placeImage(display, menu, "assets/PurchaseMenu/closeButton.png", 30, 30, kCloseX, kCloseY), close);
  // The strip's window shows one card; the arrows say there are more.
  placeImage(display, menu, "assets/sideMenu/close.png", 12, 23, kPanel.x - kArrowsApart, kStripTop + kCardHeight / 2);
  placeImage(display, menu, "assets/sideMenu/open.png", 12, 23, kPanel.x + kArrowsApart, kStripTop + kCardHeight / 2);

  const engine::ScrollView strip = engine::ScrollView::create(
      game.engine, menu,
      {.left = kPanel.x - kStripWidth / 2, .top = kStripTop, .width = kStripWidth, .height = kCardHeight,
       .marginAfter = 20});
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
