/*
 * Puts a panel on a menu screen that one touch area both opens and closes. menuSideMenu adds an
 * empty group, two arrows and the area to the scene, and keeps the open state in a flag held by
 * the area's touch rule. One touch makes openSideMenu fill the group, the next makes closeSideMenu
 * clear it. Both find the group and the arrows through handles stored in Game, which menuSideMenu
 * has to set first.
 */
#include "screens/side_menu.h"

#include <memory>

#include "app/game.h"
#include "app/screen_buttons.h"
#include "app/screen_parts.h"
#include "engine/runtime/engine.h"
#include "play/add_menu.h"

namespace vimbrel {
namespace {

constexpr float kMidHeight = 180;
// An arrow is 12 wide, so it spans x 3 to 15 and stays clear of the panel, which starts at 18.
constexpr float kArrowX = 9;
// The panel is a column beside the arrow, in the same place as the pause
// menu's, so the two menus look alike; the dimmer covers the rest.
constexpr float kPanelLeft = 18, kPanelWidth = 60.75f, kPanelHeight = 265;
constexpr float kColumnX = kPanelLeft + kPanelWidth / 2;
constexpr float kButtonWidth = 55, kButtonHeight = 48.5f;
// Four buttons evenly down the panel, 62 apart.
constexpr float kHomeY = 87, kShopY = 149, kBackY = 211, kSoundY = 273;

// `off` has the same sense as the saved flag: true means silence.
void setSound(Game& game, bool off) {
  game.saveTable.sound.boolean = off;
  game.saveTheTable();
  if (off) {
    game.sound.muteAll();
    game.engine.analytics().logEvent("Sounds Turned Off");
  } else {
    game.sound.unmuteAll();
    game.engine.analytics().logEvent("Sounds Turned On");
  }
}

void openSideMenu(Game& game, const std::string& backScene, std::optional<engine::ListenerId> frameListener) {
  engine::Group* menu = game.sideMenuGroup.get();
  if (!menu) return;
  auto& display = game.engine.display();
  game.addMenu.paused = true;

  addMenuDimmer(display, *menu);
  placeImage(display, *menu, "assets/sideMenu/background.png", kPanelWidth, kPanelHeight, kColumnX, kMidHeight);
  auto leaveTo = [&game, frameListener](std::string scene) {
    // The returned rule runs after openSideMenu has ended, so it holds its own copies of the scene
    // name and the listener id. Leaving this way does not set `paused` back to false; ShopScene
    // does that itself in its constructor.
    return [&game, frameListener, scene] {
      if (frameListener) game.engine.frameListeners().remove(*frameListener);
      game.engine.scenes().gotoScene(scene);
    };
  };
  auto button = [&](const char* path, float y) -> engine::Image& {
    return placeImage(display, *menu, path, kButtonWidth, kButtonHeight, kColumnX, y);
  };
  onEnded(game, button("assets/sideMenu/homeButton.png", kHomeY), leaveTo("mainMenu"));
  onEnded(game, button("assets/sideMenu/menuPurchaseButton.png", kShopY), leaveTo("shop"));
  engine::Image& back = button("assets/sideMenu/menuBackButton.png", kBackY);
  onEnded(game, back, leaveTo(backScene));
  game.backButton = back.handle();

  engine::Image& on = button("assets/sideMenu/soundOn.png", kSoundY);
  engine::Image& off = button("assets/sideMenu/soundOff.png", kSoundY);
  // Both icons lie on the same spot and one of them is shown: soundOn while the flag is false,
  // soundOff while it is true. Touching an icon switches to the opposite state and swaps the two.
  const bool soundIsOff = game.saveTable.sound.boolean;
  on.setVisible(!soundIsOff);
  off.setVisible(soundIsOff);
  engine::Handle<engine::DisplayObject> onIcon = on.handle(), offIcon = off.handle();
  onEnded(game, on, [&game, onIcon, offIcon] {
    setSound(game, true);
    if (auto* o = onIcon.get()) o->setVisible(false);
    if (auto* o = offIcon.get()) o->setVisible(true);
  });
  onEnded(game, off, [&game, onIcon, offIcon] {
    setSound(game, false);
    if (auto* o = offIcon.get()) o->setVisible(false);
    if (auto* o = onIcon.get()) o->setVisible(true);
  });
  menu->toFront();
  // The arrow that closes the menu stays seen above the dim.
  if (auto* close = game.addMenu.closeButton.get()) close->toFront();
}

void closeSideMenu(Game& game) {
  // Each opening builds the dimmer, the panel and the buttons anew in this same group, so the old
  // ones have to go here.
  if (engine::Group* menu = game.sideMenuGroup.get()) AddMenu::clearGroup(*menu);
  game.addMenu.paused = false;
}

}  // namespace

void menuSideMenu(Game& game, engine::Group& group, const std::string& backScene,
                  std::optional<engine::ListenerId> frameListener) {
  auto& display = game.engine.display();
  engine::Group& menu = display.newGroup(&group);
  game.sideMenuGroup = menu.groupHandle();
  engine::Image& open = placeImage(display, group, "assets/sideMenu/open.png", 12, 23, kArrowX, kMidHeight);
  engine::Image& close = placeImage(display, group, "assets/sideMenu/close.png", 12, 23, kArrowX, kMidHeight);
  close.setVisible(false);
  game.addMenu.openButton = open.handle();
  game.addMenu.closeButton = close.handle();
  // Not seen; its right quarter lies on the screen. Only it takes touches,
  // the arrows show the state.
  engine::Image& area = placeImage(display, group, "assets/sideMenu/pauseMenuDim.png", 100, 100, -25, kMidHeight);
  area.setAlpha(0.01f);
  // Inserted a second time to lie above the arrows and the area, which were added after it.
  group.insert(menu);

  // The touch rule is a const lambda and could not change a plain captured bool; behind the
  // pointer, the state lasts from one touch to the next.
  auto isOpen = std::make_shared<bool>(false);
  onEnded(game, area, [&game, isOpen, backScene, frameListener] {
    auto show = [](const engine::Handle<engine::DisplayObject>& arrow, bool visible) {
      if (auto* o = arrow.get()) o->setVisible(visible);
    };
    if (!*isOpen) {
      openSideMenu(game, backScene, frameListener);
      show(game.addMenu.openButton, false);
      show(game.addMenu.closeButton, true);
    } else {
      show(game.addMenu.openButton, true);
      show(game.addMenu.closeButton, false);
      closeSideMenu(game);
    }
    *isOpen = !*isOpen;
  }, {game.addMenu.openButton, game.addMenu.closeButton});
}

}  // namespace vimbrel
