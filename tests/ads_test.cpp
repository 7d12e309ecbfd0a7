// The advertisements: the rewarded video, the kinds asked for with the ads
// removed, the full-screen advertisement before and after a level, the
// banner over every scene; and in a window, the sandboxes asking the player
// (Game Center's sign-in, the video, the full-screen advertisement).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/alert/alert.h"
#include "level_play.h"
#include "play/level_catalogue.h"
#include "play/level_design.h"
#include "services_fixture.h"

namespace {

using namespace services_testing;  // the fixture, the products and the short names

TEST_F(ServicesTest, InAWindowTheSandboxesAskThePlayer) {
  start(Platform::Ios, true);
  // Game Center asks at start-up; signing in reports what is earned.
  ASSERT_TRUE(engine().alerts().showing());
  EXPECT_EQ(engine().alerts().top()->title, "Sandbox Game Center");
  game().saveTable.achievement("tutorial") = true;
  engine().alerts().pressTop(1);
  frames(1);
  EXPECT_TRUE(game().GCLoggedIn);
  EXPECT_EQ(service("gamecenter", "unlockAchievement").size(), 1u);
  // A video downloads a few seconds after Vungle starts, and plays until closed.
  frames(4 * 60);
  EXPECT_TRUE(game().ultimateInteractions.vungleReady);
  game().ultimateInteractions.addAds("vunglePlay", {}, true, false);
  ASSERT_TRUE(engine().alerts().showing());
  EXPECT_EQ(engine().alerts().top()->title, "Sandbox video");
  engine().alerts().pressTop(1);
  frames(2);
  EXPECT_EQ(replies("vungle", "adEnd").size(), 1u);
  // A full-screen advertisement shows until closed.
  game().ultimateInteractions.addAds("showRevmob");
  ASSERT_TRUE(engine().alerts().showing());
  EXPECT_EQ(engine().alerts().top()->title, "Sandbox advertisement");
}

TEST_F(ServicesTest, TheVideoGrantsALifeAtOnceOnlyOnceOneIsDownloaded) {
  start(Platform::Ios);
  auto counter = counterText(vimbrel::CounterKind::Lives, "5");
  game().ultimateInteractions.addAds("vunglePlay", counter, true, false);
  ASSERT_EQ(alerts("Ad Not Ready!").size(), 1u);
  EXPECT_EQ(alerts("Ad Not Ready!")[0]["message"], "Please check back in a minute!");
  EXPECT_TRUE(service("vungle", "showAd").empty());
  EXPECT_EQ(counter->text(), "5");
  engine().alerts().pressTop(1);

  answer("video", {"cached"});
  EXPECT_TRUE(game().ultimateInteractions.vungleReady);
  game().ultimateInteractions.addAds("vunglePlay", counter, true, false);
  EXPECT_EQ(stored().lives.number, 6);
  EXPECT_EQ(counter->text(), "6");
  ASSERT_EQ(service("vungle", "showAd").size(), 1u);
  EXPECT_EQ(service("vungle", "showAd")[0]["adType"], "interstitial");

  // The next one has not been downloaded yet: it fails to start, the reward stays.
  frames(2);
  game().ultimateInteractions.addAds("vunglePlay", counter, true, false);
  frames(2);
  EXPECT_EQ(stored().lives.number, 7);
  EXPECT_EQ(alerts("Ad Not Ready!").size(), 2u);
}

TEST_F(ServicesTest, WithAdsRemovedOnlyTheVungleKindsAskAnything) {
  start(Platform::Ios);
  game().saveTable.ads.boolean = false;
  auto requests = [this] {
    std::size_t n = 0;
    for (const auto& e : headless_->events("service")) n += e.contains("request");
    return n;
  };
  const std::size_t before = requests();
  for (const char* kind : {"chartboostInt", "revmobInt", "cacheRevMob", "showRevmob"}) {
    game().ultimateInteractions.addAds(kind);
  }
  frames(2);
  EXPECT_EQ(requests(), before);
  game().ultimateInteractions.addAds("vungleInt");
  EXPECT_EQ(service("vungle", "init").size(), 2u);  // once at start-up, once now
}

TEST_F(ServicesTest, ShowRevmobBeforeAnyAdWasPreparedDoesNothing) {
  start(Platform::Android);  // RevMob has no identifier for Android: nothing is ever prepared
  game().ultimateInteractions.addAds("cacheRevMob");
  game().ultimateInteractions.addAds("showRevmob");
  EXPECT_TRUE(service("revmob", "showFullscreen").empty());
  EXPECT_EQ(game().revMobStore, engine::kNoAd);
  EXPECT_EQ(game().banner, engine::kNoAd);
}

TEST_F(ServicesTest, TheBannerSitsOnTheBottomEdgeOverEveryScene) {
  start(Platform::Ios);
  ASSERT_NE(game().banner, engine::kNoAd);
  ASSERT_EQ(service("revmob", "createBanner").size(), 1u);
  const json place = service("revmob", "createBanner")[0];
  const auto& display = engine().display();
  EXPECT_EQ(place["x"], 240);
  EXPECT_FLOAT_EQ(place["y"].get<float>(),
                  display.screenOriginY() + display.actualContentHeight() - 25);
  EXPECT_EQ(place["width"], 360);
  EXPECT_EQ(place["height"], 50);
  engine().scenes().gotoScene("shop");
  frames(2);
  const auto banner = texts("Advertisement (RevMob sandbox)");
  ASSERT_EQ(banner.size(), 1u);
  const auto& stage = engine().display().stage().children();
  const auto scene = std::find_if(stage.begin(), stage.end(), [&](const auto& c) {
    return c.get() == engine().scenes().currentGroup();
  });
  const auto bannerGroup = std::find_if(
      stage.begin(), stage.end(), [&](const auto& c) { return c.get() == banner[0]->parent(); });
  EXPECT_GT(bannerGroup, scene);
}

// A level on an iOS profile, where RevMob prepares its full-screen ads.
class LevelAds : public ServicesTest {
 protected:
  void SetUp() override { start(Platform::Ios); }
  void build(const json& record) {
    json table = {{vimbrel::levelKey(vimbrel::levelInfo(3).record), record}};
    ASSERT_TRUE(vimbrel::saveLevelDesign(game(), table));
    engine().scenes().gotoScene(vimbrel::levelSceneName(3));
    frames(2);
  }
  void playChoosing(float x) {
    tap({x, 290});  // on the man, above the banner (which takes the touches on it)
    tap({420, 47});
    const std::size_t shown = headless_->events("outcome").size();
    for (int i = 0; i < 8 * 60 && headless_->events("outcome").size() == shown; ++i) frames(1);
    frames(2);
  }
};

TEST_F(LevelAds, AFailedLevelShowsTheAdPreparedAtItsStartAndACompletedOneNone) {
  const std::vector<level_play::ManAt> men = {{150}, {330}};
  const json record = level_play::designRecord(men, {level_play::ballAbove(men[0], 30)});
  build(record);
  const engine::AdId prepared = game().revMobStore;
  ASSERT_NE(prepared, engine::kNoAd);
  EXPECT_EQ(service("revmob", "hideFullscreen").back()["ad"], prepared);
  playChoosing(330);  // the other man is struck
  ASSERT_EQ(headless_->events("outcome").back()["result"], "TRY AGAIN");
  ASSERT_EQ(service("revmob", "showFullscreen").size(), 1u);
  EXPECT_EQ(service("revmob", "showFullscreen")[0]["ad"], prepared);

  build(record);
  playChoosing(150);
  ASSERT_EQ(headless_->events("outcome").back()["result"], "COMPLETE");
  EXPECT_EQ(service("revmob", "showFullscreen").size(), 1u);
}

}  // namespace
