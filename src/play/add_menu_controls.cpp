// The in-level controls: pause control and menu, men counters, lives display,
// frame overlay.
#include <memory>

#include "app/game.h"
#include "app/screen_buttons.h"
#include "app/screen_parts.h"
#include "engine/runtime/engine.h"
#include "play/add_menu.h"
#include "play/purchase_menu.h"
#include "services/ultimate_interactions.h"

namespace vimbrel {
namespace {

// Builds the controls that lie over a running level: the pause control, the men counters, the
// lives display and the frame overlay. Objects needed later are kept as handles, so that taps and
// the end-of-level menu can reach them and get null once they are gone. The pause menu's contents
// are made on opening and cleared on closing, while its group stays. The black row of men is drawn
// once a level, by a flag in the game that endGameMenu clears.
constexpr float kMidHeight = 180;

}  // namespace

// The touch area spans x -75 to 25 (centre -25, width 100), so it covers both arrows, which lie
// from 3 to 15. The area takes the tap; the arrows show the state, one visible at a time.
void AddMenu::pauseMenu(engine::Group& group) {
  auto& display = game_.engine.display();
  engine::Group& menu = display.newGroup(&group);
  pauseGroup = menu.groupHandle();
  engine::Image& open = placeImage(display, group, "assets/sideMenu/open.png", 12, 23, 9, kMidHeight);
  engine::Image& area = placeImage(display, group, "assets/sideMenu/pauseMenuDim.png", 100, 100, -25, kMidHeight);
  area.setAlpha(0.01f);  // not seen; its right quarter lies on the screen
  engine::Image& close = placeImage(display, group, "assets/sideMenu/close.png", 12, 23, 9, kMidHeight);
  close.setVisible(false);
  openButton = open.handle();
  closeButton = close.handle();
  group.insert(menu);

  // Shared by pointer because the flag must outlive this call; it starts closed and lives as long
  // as the listener that holds it.
  auto isOpen = std::make_shared<bool>(false);
  onEnded(game_, area, [this, isOpen] {
    if (!*isOpen) {
      openPauseMenu();
      if (auto* o = openButton.get()) o->setVisible(false);
      if (auto* c = closeButton.get()) c->setVisible(true);
    } else {
      closePauseMenu();
      if (auto* o = openButton.get()) o->setVisible(true);
      if (auto* c = closeButton.get()) c->setVisible(false);
    }
    *isOpen = !*isOpen;
  }, {openButton, closeButton});
}

void AddMenu::openPauseMenu() {
  engine::Group* menu = pauseGroup.get();
  if (!menu) return;
  auto& display = game_.engine.display();
  paused = true;
  // A narrow column beside the arrow, the play field dimmed to its right.
  constexpr float kColumnX = 18 + 60.75f / 2;
  addMenuDimmer(display, *menu);
  // Images are placed by their centre: 18 + 30.375 puts the column's left edge at 18, just right
  // of the arrow, which ends at 15.
  placeImage(display, *menu, "assets/sideMenu/background.png", 60.75f, 265, kColumnX, kMidHeight);
  engine::Image& home = placeImage(display, *menu, "assets/sideMenu/homeButton.png", 55, 48.5f, kColumnX, 100);
  onEnded(game_, home, [this] { leaveLevel("mainMenu"); });
  engine::Image& stages =
      placeImage(display, *menu, "assets/sideMenu/stageSelectButton.png", 55, 48.5f, kColumnX, kMidHeight);
  onEnded(game_, stages, [this] { leaveLevel("stageSelect"); });
  addSoundButtons(*menu, kColumnX, 260);
  menu->toFront();
  // The arrow that closes the menu stays seen above the dim.
  if (auto* close = closeButton.get()) close->toFront();
}

// Both images lie on the same spot and the visible one tells the current state. The saved flag
// means sound off: true shows the off image. A tap on either saves the new flag, switches the
// sound and swaps the images.
void AddMenu::addSoundButtons(engine::Group& into, float x, float y) {
  auto& display = game_.engine.display();
  engine::Image& on = placeImage(display, into, "assets/sideMenu/soundOn.png", 55, 48.5f, x, y);
  engine::Image& off = placeImage(display, into, "assets/sideMenu/soundOff.png", 55, 48.5f, x, y);
  const bool soundIsOff = game_.saveTable.sound.boolean;
  on.setVisible(!soundIsOff);
  off.setVisible(soundIsOff);
  engine::Handle<engine::DisplayObject> onHandle = on.handle(), offHandle = off.handle();
  Game& game = game_;
  onEnded(game, on, [&game, onHandle, offHandle] {
    game.saveTable.sound.boolean = true;
    game.saveTheTable();
    game.sound.muteAll();
    game.engine.analytics().logEvent("Sounds Turned Off");
    if (auto* o = onHandle.get()) o->setVisible(false);
    if (auto* o = offHandle.get()) o->setVisible(true);
  });
  onEnded(game, off, [&game, onHandle, offHandle] {
    game.saveTable.sound.boolean = false;
    game.saveTheTable();
    game.sound.unmuteAll();
    game.engine.analytics().logEvent("Sounds Turned On");
    if (auto* o = offHandle.get()) o->setVisible(false);
    if (auto* o = onHandle.get()) o->setVisible(true);
  });
}

void AddMenu::closePauseMenu() {
  if (engine::Group* menu = pauseGroup.get()) clearGroup(*menu);
  paused = false;
}

void AddMenu::leaveLevel(const std::string& scene) {
  // Neither clears `paused`: the next level scene does. The music, silenced
  // by the start of the simulation, is heard again in the menus.
  game_.sound.endGame();
  game_.engine.physics().stop();
  game_.engine.scenes().gotoScene(scene);
}

void AddMenu::clearGroup(engine::Group& group) { group.clear(); }

void AddMenu::addMan(engine::Group& group, const MenCount& record) {
  auto& display = game_.engine.display();
  engine::Group& icons = display.newGroup(&group);
  manGroup = icons.groupHandle();
  if (!game_.backShown) {
    yellowmanTable.clear();
  } else {
    // Clearing a table drops handles, not images, so the yellow icons of the last call are removed
    // first: going from 3 men chosen to 2 would otherwise leave the third on screen.
    for (auto& icon : yellowmanTable) {
      if (auto* o = icon.get()) o->removeSelf();
    }
    yellowmanTable.clear();
  }
  blackmanTable.clear();
  // An absent showMan compares unequal to false, so it takes an explicit false, or debug, to hide
  // the icons.
  const bool unseen = game_.debug || record.showMan == false;
  auto place = [&](const char* path, int i) -> engine::Image& {
    engine::Image& icon = placeImage(display, icons, path, 17.5f, 47.25f, static_cast<float>(20 * i + 28), 50);
    if (unseen) icon.setAlpha(0.01f);
    return icon;
  };
  if (!game_.backShown) {
    for (int i = 1; i <= record.toSelect; ++i) {
      blackmanTable.push_back(place("assets/sideMenu/menuMan.png", i).handle());
      // Set inside the loop: with toSelect 0 nothing is drawn and the flag stays false, so a later
      // call can still draw the row.
      game_.backShown = true;
    }
  }
  // Uses the same places as the black row (x 48, 68, 88 for i = 1 to 3), so the yellow icons cover
  // the black ones from the left.
  for (int i = 1; i <= record.selected; ++i) {
    yellowmanTable.push_back(place("assets/sideMenu/menuManClicked.png", i).handle());
  }
  group.insert(icons);
}

void AddMenu::addLives(engine::Group& group) {
  auto& display = game_.engine.display();
  engine::Group& lives = display.newGroup(&group);
  engine::Image& basket = placeImage(display, lives, "assets/sideMenu/shop.png", 61.62f, 54.86f, 240, 48);
  basketPressed = false;
  engine::Image& heart = placeImage(display, lives, "assets/sideMenu/menuHeart.png", 15.2f, 13.53f, 240, 38);
  // Size 16, not 12: a phone shows a content unit at about one CSS pixel, and
  // digits of 12 read 8 pixels tall there.
  engine::Text& count =
      display.newText(lives, std::to_string(game_.saveTable.lives.number), 240, 61, kFontName, 16);
  count.setFillColor(kBlack);
  UltimateInteractions::markCounter(count, CounterKind::Lives);
  game_.livesText = count.textHandle();
  basketImage = basket.handle();
  livesImage = heart.handle();
  engine::Handle<engine::Group> own = lives.groupHandle();
  // Further taps are ignored once the basket has been pressed, so they do not stack a second
  // purchase menu on the first; addLives resets the flag.
  onEnded(game_, basket, [this, own] {
    if (basketPressed) return;
    if (engine::Group* g = own.get()) addIAPMenu(*g, game_.livesText, livesImage, basketImage);
    basketPressed = true;
  });
  group.insert(lives);
}

void AddMenu::addAdjustments(engine::Group& group) {
  addFrameOverlay(game_.engine.display(), group).toFront();
  game_.ultimateInteractions.addAds("chartboostInt");
  game_.ultimateInteractions.addAds("cacheRevMob");
  game_.engine.display().setBackgroundColor(kSceneBackground);
}

void AddMenu::addIAPMenu(engine::Group& group, engine::Handle<engine::Text> counterText,
                         engine::Handle<engine::DisplayObject> heart, engine::Handle<engine::DisplayObject> basket) {
  openPurchaseMenu(game_, group, counterText, heart, basket);
}

}  // namespace vimbrel
