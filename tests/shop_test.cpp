// The shop screen: its rows in their order and their prices, a buy shown in
// the header, the strip's drags, and the rows that a pause stops.
#include <gtest/gtest.h>

#include <string>

#include "play/add_menu.h"
#include "services_fixture.h"

namespace {

using namespace services_testing;  // the fixture, the products and the short names

class Shop : public ServicesTest {
 protected:
  void SetUp() override {
    start(Platform::Ios);
    engine().scenes().gotoScene("shop");
    frames(2);
  }
  /// Where the row with this label is on the screen now (its image's centre).
  engine::Point row(const std::string& label) {
    const auto found = texts(label);
    EXPECT_EQ(found.size(), 1u) << label;
    if (found.empty()) return {};
    const engine::Point at = centreOf(*found[0]);
    return {at.x, at.y - 63};
  }
  void drag(engine::Point from, float dx) {
    touch(engine::TouchPhase::Began, from.x, from.y);
    touch(engine::TouchPhase::Moved, from.x + dx, from.y);
    touch(engine::TouchPhase::Ended, from.x + dx, from.y);
    frames(200);  // until a flick has coasted to rest
  }
};

TEST_F(Shop, ShowsTheLivesAndTheEightRowsInTheirOrder) {
  ASSERT_TRUE(game().livesText.alive());
  EXPECT_EQ(game().livesText->text(), "5");
  const Words labels = {"Watch Ad for life",   "Remove Ads £0.79",   "5 Lives for £0.79",
                        "10 Lives for £1.49",   "20 Lives for £2.49", "100 Lives for £3.99",
                        "1000 Lives for £5.99", "Restore Purchases"};
  float lastX = -1000;
  for (const std::string& label : labels) {
    const engine::Point at = row(label);
    EXPECT_GT(at.x, lastX) << label;
    lastX = at.x;
  }
  for (const char* count : {"+5", "+10", "+20", "+100", "+1000"})
    EXPECT_EQ(texts(count).size(), 1u) << count;
}

TEST_F(Shop, ABuyFromTheShopShowsTheNewCountInTheHeader) {
  tap(row("Remove Ads £0.79"));
  EXPECT_EQ(texts("Loading..").size(), 1u);
  answer("purchase", {"purchased", kLives20});  // granted as what the store delivers
  EXPECT_EQ(game().livesText->text(), "25");
  EXPECT_EQ(texts("Remove Ads £0.79").size(), 1u);
}

TEST_F(Shop, ADragOfSixUnitsScrollsAndBuysNothingAndOneOfFiveBuys) {
  const engine::Point removeAds = row("Remove Ads £0.79");
  drag(removeAds, -6);
  EXPECT_TRUE(service("store", "purchase").empty());
  EXPECT_LT(row("Remove Ads £0.79").x, removeAds.x);

  const engine::Point now = row("Remove Ads £0.79");
  drag(now, 5);
  EXPECT_EQ(service("store", "purchase").size(), 1u);
}

TEST_F(Shop, WhilePausedTheWatchAdAndRestoreRowsIgnoreTouchesAndTheOthersAct) {
  answer("video", {"cached"});
  game().addMenu.paused = true;
  tap(row("Watch Ad for life"));
  EXPECT_TRUE(service("vungle", "showAd").empty());
  EXPECT_TRUE(alerts("Ad Not Ready!").empty());
  tap(row("Remove Ads £0.79"));
  EXPECT_EQ(service("store", "purchase").size(), 1u);

  game().addMenu.paused = false;
  tap(row("Watch Ad for life"));
  EXPECT_EQ(service("vungle", "showAd").size(), 1u);
  EXPECT_EQ(game().livesText->text(), "6");
}

TEST_F(Shop, EnteringTheShopClearsAPauseLeftByAnOpenMenu) {
  game().addMenu.paused = true;
  engine().scenes().gotoScene("shop");
  frames(2);
  EXPECT_FALSE(game().addMenu.paused);
}

}  // namespace
