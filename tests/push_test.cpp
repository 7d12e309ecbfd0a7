// Push notifications: the lives and hints their keys grant, saved at once
// and shown on screen, and notifications whose data cannot be trusted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services_fixture.h"

namespace {

using namespace services_testing;  // the fixture, the products and the short names

TEST_F(ServicesTest, APushGrantsWhatItsKeysNameEachSavedAtOnce) {
  start(Platform::Android);
  const std::size_t before = stores();
  answer("push", {R"({"livesx3": true, "hintsx5": true, "livesx1": false})"});
  EXPECT_EQ(stored().lives.number, 8);
  EXPECT_EQ(stored().hints.number, 10);
  EXPECT_EQ(stores(), before + 2);
  answer("push", {"livesx1", "livesx5", "hintsx1", "hintsx3"});
  EXPECT_EQ(stored().lives.number, 14);
  EXPECT_EQ(stored().hints.number, 14);
  // Keys that are not the game's are let be; the known ones still grant.
  answer("push", {R"({"livesx3": true, "campaign": "spring", "coinsx5": 1})"});
  EXPECT_EQ(stored().lives.number, 17);
  EXPECT_EQ(errors(), 0u);
}

TEST_F(ServicesTest, APushShowsItsLivesInTheLivesDisplayOnScreen) {
  start(Platform::Ios);
  engine().scenes().gotoScene("shop");
  frames(2);
  answer("push", {"livesx3", "hintsx5"});
  EXPECT_EQ(game().livesText->text(), "8");
}

TEST_F(ServicesTest, NotificationsThatCannotBeTrustedGrantNothing) {
  start(Platform::Ios);
  const std::vector<std::string> bad = {R"({"livesx3": "yes"})", R"({"livesx3": 1})",
                                        R"([{"livesx3": true}])", R"("livesx3")",
                                        R"({"livesx3": true, "hintsx1": "true"})"};
  for (const std::string& data : bad) {
    const std::size_t errorsBefore = errors();
    answer("push", {data});
    EXPECT_EQ(errors(), errorsBefore + 1) << data;
  }
  answer("push", {"null"});  // no extra data: nothing to grant, nothing wrong
  EXPECT_EQ(stored().lives.number, 5);
  EXPECT_EQ(stored().hints.number, 5);
}

}  // namespace
