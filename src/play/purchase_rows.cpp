#include "play/purchase_rows.h"


#include <array>
#include <functional>
#include <memory>
#include <string_view>

#include "app/language.h"
#include "app/game.h"
#include "app/screen_buttons.h"
#include "engine/input/input.h"
#include "engine/runtime/engine.h"
#include "play/add_menu.h"
#include "services/ultimate_interactions.h"

namespace vimbrel {
namespace {

constexpr float kRowWidth = 185, kRowHeight = 163;
constexpr float kTextSize = 15;
// The label sits in the image's lower fifth, which the art leaves free.
constexpr float kLabelBelowCentre = 63;
// A large card shrinks less than a button when pressed.
constexpr float kRowPressedScale = 0.97f;
constexpr engine::Color kBlack{0, 0, 0, 1};

enum class Action { WatchAd, Purchase };

struct Row {
  std::string_view image;
  std::string_view count;  // empty: none
  std::string_view label;  // of a product: its name, followed by the store's price once known
  std::string_view priced;  // the label once the price is known ("{name}", "{price}"); empty: no price
  Action action = Action::Purchase;
  std::string_view product;  // for a purchase
  bool shopOnly = false;
  bool blockedWhilePaused = false;  // on the shop screen
};

constexpr std::array<Row, 8> kRows = {{
    {"assets/PurchaseMenu/watchAd.png", "", N_("Watch Ad for life"), "", Action::WatchAd, "", false,
     true},
    {"assets/PurchaseMenu/noAds.png", "", N_("Remove Ads"), N_("{name} {price}"), Action::Purchase,
     "com.qorta.vimbrel.removeads"},
    {"assets/PurchaseMenu/purchaseLives.png", "+5", "5 Lives", N_("{name} for {price}"), Action::Purchase,
     "com.qorta.vimbrel.lives5"},
    {"assets/PurchaseMenu/purchaseLives.png", "+10", "10 Lives", N_("{name} for {price}"), Action::Purchase,
     "com.qorta.vimbrel.lives10"},
    {"assets/PurchaseMenu/purchaseLives.png", "+20", "20 Lives", N_("{name} for {price}"), Action::Purchase,
     "com.qorta.vimbrel.lives20"},
    {"assets/PurchaseMenu/purchaseLives.png", "+100", "100 Lives", N_("{name} for {price}"), Action::Purchase,
     "com.qorta.vimbrel.lives100"},
    {"assets/PurchaseMenu/purchaseLives.png", "+1000", "1000 Lives", N_("{name} for {price}"), Action::Purchase,
     "com.qorta.vimbrel.lives1000"},
    {"assets/PurchaseMenu/restorePurchase.png", "", N_("Restore Purchases"), "", Action::Purchase,
     "restore", true, true},
}};

// A row's name in the player's language: a pack of lives by its count.
std::string rowName(const Row& row) {
  if (!row.count.empty() && row.count.front() == '+') {
    const std::uint64_t lives = std::stoull(std::string(row.count.substr(1)));
    return trn("{n} Life", "{n} Lives", lives);
  }
  return tr(row.label);
}

engine::Text& addText(engine::Display& display, engine::Group& into, std::string_view text, float x,
                      float y) {
  engine::Text& t = display.newText(into, std::string(text), x, y, kFontName, kTextSize);
  t.setFillColor(kBlack);
  t.setMaxWidth(kRowWidth - 14);  // a long name and its price stay inside the row's frame
  return t;
}

// The touch rule of a row. `gated`: the row neither acts nor takes the
// touch nor hands it to the strip while `paused` is true.
engine::TouchListener rowTouch(Game& game, const engine::ScrollView& strip,
                               engine::Handle<engine::DisplayObject> row, bool gated,
                               std::function<void()> action) {
  auto look = std::make_shared<PressedLook>(kRowPressedScale);
  return [&game, strip, row, gated, look, action = std::move(action)](const engine::TouchEvent& e) {
    if (gated && game.addMenu.paused) return false;
    engine::DisplayObject* self = row.get();
    if (!self) return false;
    // The strip's hand-over cancels the touch here, which lets the row go.
    if (strip.takesOver(e)) return true;  // sideways only: vertical movement never hands over
    const engine::Group* window = strip.window();
    const engine::Point at{e.x, e.y};
    look->show(*self, false);
    const bool on = game.engine.input().touches(*self, at) && window && window->clipContains(at);
    if (e.phase == engine::TouchPhase::Began) {
      game.engine.input().setFocus(self, e.id);
      look->show(*self, true);
    } else if (e.phase == engine::TouchPhase::Moved) {
      look->show(*self, on);
    } else if (e.phase == engine::TouchPhase::Ended && on) {
      game.sound.buttonPress();
      action();
    }
    return true;
  };
}

}  // namespace

float purchaseRowX(std::size_t index) {
  const float first = kRowWidth / 2;
  return index == 0 ? first : first + 198 + 200 * static_cast<float>(index - 1);
}

std::size_t purchaseRowCount(RowsPlace place) {
  std::size_t n = 0;
  for (const Row& row : kRows) n += !row.shopOnly || place == RowsPlace::Shop;
  return n;
}

void addPurchaseRows(Game& game, const engine::ScrollView& strip,
                     const engine::Handle<engine::Text>& counterText, RowsPlace place) {
  engine::Group* content = strip.content();
  if (!content) return;
  auto& display = game.engine.display();
  // A browser's page has no video network and no store: the video is not
  // offered, and each product row says where it is sold.
  const bool web = game.engine.device().isWeb();
  std::size_t index = 0;
  for (const Row& row : kRows) {
    if (row.shopOnly && place != RowsPlace::Shop) continue;
    if (web && row.action == Action::WatchAd) continue;
    const float x = purchaseRowX(index++), y = kRowHeight / 2;
    engine::Image& image =
        display.newImage(*content, std::string(row.image), kRowWidth, kRowHeight);
    image.setPosition(x, y);
    if (!row.count.empty()) addText(display, *content, row.count, x, y);
    const std::string name = web ? tr(kInTheAppOnly) : rowName(row);
    engine::Text& label = addText(display, *content, name, x, y + kLabelBelowCentre);
    if (!web && !row.priced.empty()) {
      game.ultimateInteractions.addPriceLabel(label.textHandle(), std::string(row.product), name,
                                              tr(row.priced));
    }

    std::function<void()> action;
    if (row.action == Action::WatchAd) {
      action = [&game, counterText] {
        game.ultimateInteractions.addAds("vunglePlay", counterText, true, false);
      };
    } else {
      action = [&game, counterText, product = std::string(row.product), busy = label.textHandle()] {
        game.ultimateInteractions.addPurchase(product, counterText, busy);
      };
    }
    const bool gated = place == RowsPlace::Shop && row.blockedWhilePaused;
    image.addTouchListener(rowTouch(game, strip, image.handle(), gated, std::move(action)));
  }
}

}  // namespace vimbrel
