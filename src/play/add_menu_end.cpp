// The end-of-level menu.
#include "app/game.h"

#include "app/language.h"
#include "app/screen_buttons.h"
#include "engine/alert/alert.h"
#include "engine/runtime/engine.h"
#include "play/add_menu.h"
#include "play/level_catalogue.h"
#include "play/level_design.h"
#include "services/ultimate_interactions.h"

namespace vimbrel {
namespace {
// The results the men's logic hands to the end-of-level menu, for the catalogue.
[[maybe_unused]] constexpr const char* kResults[] = {N_("COMPLETE"), N_("TRY AGAIN")};
}  // namespace

void AddMenu::endGameMenu(engine::Group& group, const std::string& resultText, bool success,
                          const nlohmann::json& record) {
  game_.engine.analytics().logEvent("Game End Menu shown");
  endMenuShowing = true;
  game_.sound.endGame();
  paused = true;

  // Drawn in this order, each above the one before: the tint and the panel,
  // the buttons, the men of the level (up to stage 4, where their number is
  // hidden), then the lives display moves beside the panel.
  addEndBackdrop(group, resultText);
  addEndButtons(group, success);
  if (game_.saveTable.levelNumber < 55) addEndMen(group, success, record);

  game_.backShown = false;
  if (auto* open = openButton.get()) open->setVisible(false);
  const bool lifeTaken = resultText == "TRY AGAIN";
  if (lifeTaken) {
    game_.saveTable.lives.add(-1);
    game_.saveTheTable();
  }
  if (auto* lives = game_.livesText.get()) lives->setText(std::to_string(game_.saveTable.lives.number));
  showLivesBeside(group, lifeTaken);
}

void AddMenu::addEndBackdrop(engine::Group& group, const std::string& resultText) {
  auto& display = game_.engine.display();
  // Over the whole screen, the side bars of a wide phone included.
  engine::Image& tint = display.newImage(group, "assets/in-gameMenu/mainBackground.png", 480, 360);
  display.coverScreen(tint);
  tint.setAlpha(0.8f);
  // The tint takes every touch, so nothing of the level beneath reacts, but
  // for the basket of the lives display: lives can be bought before a restart.
  tint.addTouchListener([this](const engine::TouchEvent& e) {
    const engine::DisplayObject* basket = basketImage.get();
    return !(basket && basket->visibleInTree() && basket->hitTest({e.x, e.y}));
  });
  engine::Image& panel = display.newImage(group, "assets/in-gameMenu/background.png", 277.5f, 262.5f);
  panel.setPosition(240, 180);
  engine::Text& title = display.newText(group, tr(resultText), 240, 88, kFontName, 38);
  title.setMaxWidth(240);  // inside the panel's frame
  title.setFillColor(kBlack);
}

void AddMenu::addEndButtons(engine::Group& group, bool success) {
  auto& display = game_.engine.display();
  const int level = game_.saveTable.levelNumber;
  auto button = [&](const char* path, float x, float y) -> engine::Image& {
    engine::Image& b = display.newImage(group, path, 55, 48.5f);
    b.setPosition(x, y);
    return b;
  };
  constexpr float kTopRow = 150, kBottomRow = 212;
  Game& game = game_;
  auto leaveTo = [this, &game](std::string scene) {
    return [this, &game, scene] {
      endMenuShowing = false;
      game.engine.physics().stop();
      game.engine.scenes().gotoScene(scene);
    };
  };

  // A browser's page has no Facebook: no share button, and the two others
  // of the bottom row stand under the two of the top row.
  const bool share = !game_.engine.device().isWeb();
  const float restartX = share ? 240 : 205, nextX = share ? 310 : 275;
  onEnded(game_, button("assets/in-gameMenu/restartButton.png", restartX, kBottomRow), leaveTo("levelRestart"));
  if (success) awardLevelAchievement(level);
  if (success && level <= 71) {
    onEnded(game_, button("assets/in-gameMenu/nextLevelButton.png", nextX, kBottomRow), leaveTo(levelSceneName(level + 1)));
  } else {
    game_.ultimateInteractions.addAds("showRevmob");
    button("assets/stages/level-locked.png", nextX, kBottomRow);
  }
  if (share) onEnded(game_, button("assets/in-gameMenu/shareButton.png", 170, kBottomRow), [&game, level, success] {
    game.engine.alerts().show(tr("Share!"), tr("Share with your friends on Twitter or Facebook!"), {tr("Facebook"), tr("Cancel")},
                              [&game, level, success](int pressed) {
                                if (pressed == 1) game.ultimateInteractions.addSocial(level, !success);
                              });
  });
  onEnded(game_, button("assets/in-gameMenu/homeButton.png", 205, kTopRow), leaveTo("mainMenu"));
  onEnded(game_, button("assets/in-gameMenu/stageSelectButton.png", 275, kTopRow), leaveTo("stageSelect"));
}

void AddMenu::addEndMen(engine::Group& group, bool success, const nlohmann::json& record) {
  // A row of the men to choose, those chosen rightly filled in after a success.
  auto& display = game_.engine.display();
  engine::Group& row = display.newGroup(&group);
  manUncompleteTable.clear();
  const int toSelect = wholeNumber(record, "toSelect");
  const int selected = wholeNumber(record, "selected");
  const float first = 240 - 22.0f * static_cast<float>(toSelect - 1) / 2;
  for (int i = 1; i <= toSelect; ++i) {
    const float x = first + 22.0f * static_cast<float>(i - 1);
    engine::Image& open = display.newImage(row, "assets/stickMan2.png", 20.5f, 52);
    open.setPosition(x, 272);
    manUncompleteTable.push_back(open.handle());
    if (success && i <= selected) {
      open.setVisible(false);
      engine::Image& complete = display.newImage(row, "assets/stickMan.png", 21.5f, 54);
      complete.setFillColor(kBlack);
      complete.setPosition(x, 272);
    }
  }
}

void AddMenu::showLivesBeside(engine::Group& group, bool lifeTaken) {
  // The panel covers the lives display's place: it moves beside the panel,
  // above the tint, where the count and the life going are seen.
  constexpr float kBesideX = 420, kBasketY = 175, kHeartY = 165, kCountY = 187;
  constexpr double kMoveMs = 400, kLossDelayMs = 450, kLossMs = 900;
  auto& transitions = game_.engine.transitions();
  auto moveTo = [&](engine::DisplayObject* o, float y) {
    if (!o) return;
    if (o->parent()) o->parent()->toFront();
    o->toFront();
    transitions.to(*o, {.timeMs = kMoveMs, .easing = engine::Easing::OutSine, .x = kBesideX, .y = y});
  };
  moveTo(basketImage.get(), kBasketY);
  moveTo(livesImage.get(), kHeartY);
  moveTo(game_.livesText.get(), kCountY);
  if (!lifeTaken) return;

  // A heart and "-1" leave the basket and fade.
  auto& display = game_.engine.display();
  engine::Group& loss = display.newGroup(&group);
  loss.setPosition(kBesideX, kHeartY);
  loss.setVisible(false);
  placeImage(display, loss, "assets/sideMenu/menuHeart.png", 15.2f, 13.53f, 0, 0);
  engine::Text& minus = display.newText(loss, "-1", 16, 0, kFontName, 14);
  minus.setFillColor(kTitleColor);  // yellow on the dark tint
  minus.setOutline(kBlack, 1.5f);
  lossGroup = loss.groupHandle();
  Game& game = game_;
  game_.engine.timers().after(kLossDelayMs, [&game, handle = lossGroup] {
    engine::Group* g = handle.get();
    if (!g) return;
    g->setVisible(true);
    game.engine.transitions().to(*g, {.timeMs = kLossMs, .easing = engine::Easing::OutSine, .y = kHeartY - 40,
                                      .alpha = 0.0f});
  });
}

void AddMenu::awardLevelAchievement(int levelNumber) {
  SaveTable& table = game_.saveTable;
  switch (levelNumber) {
    case 1: table.achievement("level1") = true; break;
    case 12: table.achievement("level12") = true; break;
    case 18:
      table.achievement("level18") = true;
      table.achievement("stage1") = true;
      break;
    case 36: table.achievement("stage2") = true; break;
    case 54: table.achievement("stage3") = true; break;
    case 55: table.achievement("level55") = true; break;
    case 65: table.achievement("level65") = true; break;
    case 71: table.achievement("level71") = true; break;
    case 72: table.achievement("stage4") = true; break;
    default: break;
  }
  game_.saveTheTable();
  game_.ultimateInteractions.checkAcheivements();
}

}  // namespace vimbrel
