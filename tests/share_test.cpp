// Sharing a level on Facebook: the sign-in, the text composed for a plea or
// a boast, the feed dialog's fields, and a cancelled sign-in.
#include <gtest/gtest.h>

#include <string>

#include "services_fixture.h"

namespace {

using namespace services_testing;  // the fixture, the products and the short names

// Drives a share from addSocial through a scripted Facebook answer, then checks the recorded
// service calls, the game's status text and the stored achievement. The order matters: addSocial
// makes the login request that the answer then settles. The parameterised cases cover a successful
// login, and a plain fixture test covers a cancelled one.
struct ShareCase {
  Platform platform;
  bool askForHelp;
  const char* text;
  // Whether the "share" achievement is expected in the store afterwards: true for the iOS plea,
  // false for the Android boast.
  bool shareFlag;
};

class Share : public ServicesTest, public ::testing::WithParamInterface<ShareCase> {};

TEST_P(Share, ALoginComposesTheTextAndOpensTheFeedDialog) {
  const ShareCase& c = GetParam();
  start(c.platform);
  // The 7 must match the "level 7" written into both expected texts.
  game().ultimateInteractions.addSocial(7, c.askForHelp);
  ASSERT_EQ(service("facebook", "login").size(), 1u);
  // The dialog has to wait for the login's answer.
  EXPECT_TRUE(service("facebook", "showDialog").empty());
  answer("facebook", {"login", "ok"});
  EXPECT_EQ(game().statusUpdate, c.text);
  // Fatal on a wrong count, because the next line indexes element 0.
  ASSERT_EQ(service("facebook", "showDialog").size(), 1u);
  const json dialog = service("facebook", "showDialog")[0];
  EXPECT_EQ(dialog["dialog"], "feed");
  EXPECT_EQ(dialog["message"], c.text);
  EXPECT_EQ(dialog["description"], c.text);
  EXPECT_EQ(dialog["name"], "Vimbrel");
  EXPECT_EQ(dialog["caption"], "Available now on the Apple App Store & Google Play Store");
  EXPECT_FALSE(dialog.contains("link"));  // settings stay out of the trace
  EXPECT_EQ(stored().achievement("share"), c.shareFlag);
}

// Test names come from askForHelp alone, so a third case would repeat one, and GoogleTest requires
// unique names.
INSTANTIATE_TEST_SUITE_P(
    Facebook, Share,
    ::testing::Values(
        ShareCase{Platform::Ios, true,
                  "Please help me with level 7 on Vimbrel! I just can't figure it out!", true},
        ShareCase{Platform::Android, false,
                  "I've just completed level 7 on Vimbrel! Hopefully they don't get any harder "
                  "than that!",
                  false}),
    [](const auto& p) { return std::string(p.param.askForHelp ? "PleaOnIos" : "BoastOnAndroid"); });

TEST_F(ServicesTest, ACancelledFacebookLoginDoesNothing) {
  start(Platform::Ios);
  game().ultimateInteractions.addSocial(3, false);
  answer("facebook", {"login", "cancelled"});
  EXPECT_TRUE(service("facebook", "showDialog").empty());
  EXPECT_FALSE(stored().achievement("share"));
  // An empty status shows that no text is left behind when the login fails.
  EXPECT_TRUE(game().statusUpdate.empty());
}

}  // namespace
