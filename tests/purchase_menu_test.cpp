// The in-level purchase menu: opened from the basket or the start button,
// its tint and what stays above it, the arrows that turn its cards, and
// grants shown in the level's lives display at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "level_play.h"
#include "play/add_menu.h"
#include "play/level_catalogue.h"
#include "play/level_design.h"
#include "play/purchase_menu.h"
#include "services_fixture.h"

namespace {

using namespace services_testing;  // the fixture, the products and the short names

class InLevelMenu : public ServicesTest {
 protected:
  void SetUp() override {
    start(Platform::Ios);
    const std::vector<level_play::ManAt> men = {{150}, {330}};
    json table = {{vimbrel::levelKey(vimbrel::levelInfo(2).record),
                   level_play::designRecord(men, {level_play::ballAbove(men[0], 30)})}};
    ASSERT_TRUE(vimbrel::saveLevelDesign(game(), table));
    engine().scenes().gotoScene(vimbrel::levelSceneName(2));
    frames(2);
  }
  engine::Group& scene() { return *engine().scenes().currentGroup(); }
  engine::Group& livesDisplay() { return *game().livesText->parent(); }
  void openFromBasket() {
    vimbrel::openPurchaseMenu(game(), livesDisplay(), game().livesText, game().addMenu.livesImage,
                              game().addMenu.basketImage);
    game().addMenu.basketPressed = true;  // as the basket does after opening it
    frames(1);
  }
  engine::Image* tint() {
    const auto tints = images("assets/in-gameMenu/mainBackground.png");
    return tints.empty() ? nullptr : tints.back();
  }
  engine::Point row(const std::string& label) {
    const engine::Point at = centreOf(*texts(label).at(0));
    return {at.x, at.y - 63};
  }
};

TEST_F(InLevelMenu, OpenedFromTheBasketKeepsTheLivesDisplayAboveTheTint) {
  openFromBasket();
  ASSERT_TRUE(tint());
  EXPECT_FLOAT_EQ(tint()->alpha(), 0.8f);
  EXPECT_FLOAT_EQ(game().tintAlpha, 0.8f);
  EXPECT_EQ(texts("SHOP").size(), 1u);
  EXPECT_TRUE(texts("Restore Purchases").empty());
  // The lives display is the top of the scene, and its count, heart and basket lie above the menu.
  EXPECT_EQ(scene().children().back().get(), &livesDisplay());
  const auto& inDisplay = livesDisplay().children();
  const auto menuAt = std::find_if(inDisplay.begin(), inDisplay.end(), [&](const auto& c) {
    return c.get() == game().menuGroup.get();
  });
  ASSERT_NE(menuAt, inDisplay.end());
  const std::vector<const engine::DisplayObject*> lifted = {
      game().addMenu.basketImage.get(), game().addMenu.livesImage.get(), game().livesText.get()};
  for (const engine::DisplayObject* above : lifted) {
    const auto at = std::find_if(inDisplay.begin(), inDisplay.end(),
                                 [&](const auto& c) { return c.get() == above; });
    EXPECT_GT(at, menuAt);
  }

  // A bought pack shows at once in the level's count.
  dragSlowly(row("Watch Ad for life"), -400);
  tap(row("5 Lives for £0.79"));
  ASSERT_EQ(service("store", "purchase").size(), 1u);
  EXPECT_EQ(service("store", "purchase")[0]["productIdentifier"], kLives5);
  answer("purchase", {"purchased"});
  EXPECT_EQ(game().livesText->text(), "10");

  // A touch that ends on the panel outside the strip reaches the tint and closes the menu.
  tap({240, 80});
  EXPECT_EQ(game().menuGroup->numChildren(), 0u);
  EXPECT_FALSE(game().addMenu.basketPressed);
}

TEST_F(InLevelMenu, TheArrowsTurnTheCardsAndNeverCloseTheMenu) {
  openFromBasket();
  const engine::Point back{122, 209.5f}, on{358, 209.5f};
  auto firstCardX = [&] { return centreOf(*texts("Watch Ad for life").at(0)).x; };
  // The strip opens at its start; each turn brings a card to the panel's middle.
  const float start = firstCardX();
  ASSERT_NEAR(start, 240, 5);
  // Each case: the arrow tapped, then where the first card stands once the strip has turned.
  const std::vector<std::pair<engine::Point, float>> taps = {
      {back, start},       // at the first card "<" stays
      {on, 240 - 198},     // the second card
      {on, 240 - 398},     // the third
      {back, 240 - 198},   // and back
  };
  for (const auto& [arrow, expected] : taps) {
    tap(arrow);
    frames(30);
    ASSERT_GT(game().menuGroup->numChildren(), 0u) << "an arrow closed the menu";
    EXPECT_NEAR(firstCardX(), expected, 0.5f) << "after a tap at x " << arrow.x;
  }
  for (int i = 0; i < 8; ++i) tap(on), frames(30);  // past the last card it stays on the last
  EXPECT_NEAR(firstCardX(), 240 - 198 - 200 * 5, 0.5f);
  EXPECT_TRUE(service("store", "purchase").empty());
  EXPECT_TRUE(game().addMenu.basketPressed);
}

TEST_F(InLevelMenu, OverTheEndOfLevelMenuTheTintIsNearlyClear) {
  game().addMenu.endMenuShowing = true;
  openFromBasket();
  EXPECT_FLOAT_EQ(tint()->alpha(), 0.01f);
}

TEST_F(InLevelMenu, OpenedFromTheStartButtonItsGrantsShowInTheBasketAtOnce) {
  game().saveTable.lives.number = 0;
  game().saveTheTable();
  engine().scenes().gotoScene(vimbrel::levelSceneName(2));
  frames(2);
  ASSERT_EQ(game().livesText->text(), "0");
  tap({420, 47});  // the start button, with no life left
  ASSERT_EQ(images("assets/in-gameMenu/mainBackground.png").size(), 1u);
  answer("video", {"cached"});
  tap(row("Watch Ad for life"));
  EXPECT_EQ(stored().lives.number, 1);
  EXPECT_EQ(game().livesText->text(), "1");
}

TEST_F(InLevelMenu, EachTintClosesItsOwnMenu) {
  vimbrel::openPurchaseMenu(game(), scene());
  vimbrel::openPurchaseMenu(game(), scene());  // as the start button opens one over another
  frames(1);
  EXPECT_EQ(images("assets/in-gameMenu/mainBackground.png").size(), 2u);
  tap({240, 20});
  EXPECT_EQ(images("assets/in-gameMenu/mainBackground.png").size(), 1u);
  tap({240, 20});
  EXPECT_TRUE(images("assets/in-gameMenu/mainBackground.png").empty());
}

TEST_F(InLevelMenu, ItPausesNothingAndNoRowConsultsPaused) {
  game().addMenu.paused = true;
  vimbrel::openPurchaseMenu(game(), scene());
  frames(1);
  tap(row("Watch Ad for life"));
  EXPECT_EQ(alerts("Ad Not Ready!").size(), 1u);
}

}  // namespace
