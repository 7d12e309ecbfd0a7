#include "play/purchase_menu.h"

#include <cmath>
#include <cstddef>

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
// An arrow's touch area: wider than its 12 by 23 picture, short of the card.
constexpr float kArrowTouchWidth = 30, kArrowTouchHeight = 60;

// The card nearest the middle of the strip's window.
std::size_t cardShown(const engine::ScrollView& strip, std::size_t cards) {
  const float middle = strip.scrollX() + kStripWidth / 2;
  std::size_t nearest = 0;
  for (std::size_t i = 1; i < cards; ++i) {
    if (std::abs(purchaseRowX(i) - middle) < std::abs(purchaseRowX(nearest) - middle)) nearest = i;
  }
  return nearest;
}

// An arrow turns the strip one card on (`step` 1) or back (-1); at either end
// it stays. It takes its own touches, so a tap on it never reaches the tint.
void addArrow(Game& game, engine::Group& menu, const engine::ScrollView& strip, const char* image, float x,
              int step) {
  auto& display = game.engine.display();
  engine::Rect& area = display.newRect(menu, x, kStripTop + kCardHeight / 2, kArrowTouchWidth, kArrowTouchHeight);
  area.setAlpha(0.01f);
  engine::Image& arrow = placeImage(display, menu, image, 12, 23, x, kStripTop + kCardHeight / 2);
  const std::size_t cards = purchaseRowCount(RowsPlace::InLevel);
  onEnded(game, area, [strip, step, cards] {
    const std::size_t shown = cardShown(strip, cards);
    if ((step < 0 && shown == 0) || (step > 0 && shown + 1 >= cards)) return;
    const std::size_t next = step < 0 ? shown - 1 : shown + 1;
    strip.scrollToX(purchaseRowX(next) - kStripWidth / 2, 250);
  }, {arrow.handle()});
}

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
  const engine::ScrollView strip = engine::ScrollView::create(
      game.engine, menu,
      {.left = kPanel.x - kStripWidth / 2, .top = kStripTop, .width = kStripWidth, .height = kCardHeight,
       .marginAfter = 20});
  addPurchaseRows(game, strip, counterText, RowsPlace::InLevel);
  // The strip's window shows one card; the arrows say there are more and turn them.
  addArrow(game, menu, strip, "assets/sideMenu/close.png", kPanel.x - kArrowsApart, -1);
  addArrow(game, menu, strip, "assets/sideMenu/open.png", kPanel.x + kArrowsApart, 1);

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
