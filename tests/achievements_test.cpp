// The achievements: reported to Game Center in their order once signed in,
// the flags of a completed level, and Android, where only the flags are kept.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "play/add_menu.h"
#include "services_fixture.h"

namespace {

using namespace services_testing;  // the fixture, the products and the short names

// The identifiers in the order the reports must arrive. The first test compares the complete list
// and takes its size, 14, as the number of reports, so a change to what is reported or to its
// order has to be made here too.
const std::vector<std::string> kReportOrder = {
    "com.qorta.vimbrel.tutorial", "com.qorta.vimbrel.gainlives", "com.qorta.vimbrel.facebookshare",
    "com.qorta.vimbrel.watchad",  "com.qorta.vimbrel.level1",    "com.qorta.vimbrel.level12",
    "com.qorta.vimbrel.level18",  "com.qorta.vimbrel.level55",   "com.qorta.vimbrel.level65",
    "com.qorta.vimbrel.level71",  "com.qorta.vimbrel.stage1",    "com.qorta.vimbrel.stage2",
    "com.qorta.vimbrel.stage3",   "com.qorta.vimbrel.stage4"};

TEST_F(ServicesTest, AchievementsAreReportedInTheirOrderOnlyAfterAGameCenterLogin) {
  start(Platform::Ios);
  // Every flag is set before the sign-in, so the missing login is what holds the reports back in
  // the next check.
  for (std::string_view flag : vimbrel::kAchievementNames)
    game().saveTable.achievement(flag) = true;
  game().ultimateInteractions.checkAcheivements();
  EXPECT_TRUE(service("gamecenter", "unlockAchievement").empty());

  // Nothing calls the check again after this answer: the reports compared below come from the
  // sign-in itself.
  answer("gamecenter", {"login", "ok"});
  EXPECT_TRUE(game().GCLoggedIn);
  const auto unlocked = service("gamecenter", "unlockAchievement");
  std::vector<std::string> ids;
  for (const auto& u : unlocked) {
    ids.push_back(u["identifier"]);
    EXPECT_EQ(u["percentComplete"], 100);
    EXPECT_EQ(u["showsCompletionBanner"], true);
  }
  EXPECT_EQ(ids, kReportOrder);

  // A refused sign-in later stops the reports.
  answer("gamecenter", {"login", "refused"});
  EXPECT_FALSE(game().GCLoggedIn);
  game().ultimateInteractions.checkAcheivements();
  // The log keeps earlier reports, so a size still at 14 means the call after the refusal added
  // none.
  EXPECT_EQ(service("gamecenter", "unlockAchievement").size(), kReportOrder.size());
}

TEST_F(ServicesTest, CompletingLevel18ReportsLevel18AndStage1) {
  start(Platform::Ios);
  answer("gamecenter", {"login", "ok"});
  // One level can give two reports, its own first and then its stage's.
  game().addMenu.awardLevelAchievement(18);
  std::vector<std::string> ids;
  for (const auto& u : service("gamecenter", "unlockAchievement")) ids.push_back(u["identifier"]);
  EXPECT_EQ(ids, Words({"com.qorta.vimbrel.level18", "com.qorta.vimbrel.stage1"}));
}

TEST_F(ServicesTest, OnAndroidNothingReachesGameCenterThoughTheFlagsAreSaved) {
  start(Platform::Android);
  EXPECT_TRUE(service("gamecenter", "init").empty());
  // The command is accepted on Android as well, yet the login state below stays false.
  EXPECT_TRUE(engine().services().command("gamecenter", {"login", "ok"}));
  frames(2);
  game().addMenu.awardLevelAchievement(1);
  EXPECT_FALSE(game().GCLoggedIn);
  EXPECT_TRUE(stored().achievement("level1"));
  EXPECT_TRUE(service("gamecenter", "unlockAchievement").empty());
}

}  // namespace
