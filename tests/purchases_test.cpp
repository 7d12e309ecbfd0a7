// Purchases through the phones' stores, on a headless game with the store's
// sandbox answering by command: the grants and their counters, every reply
// of the store, what a store sends that cannot be read, the rows' prices,
// the settings' ads row, and the desktop that has no store.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/game.h"
#include "engine/alert/alert.h"
#include "services_fixture.h"

namespace {

using namespace services_testing;  // the fixture, the products and the short names

struct PlatformCase {
  Platform platform;
  const char* provider;
};

class Purchase : public ServicesTest, public ::testing::WithParamInterface<PlatformCase> {
 protected:
  void SetUp() override { start(GetParam().platform); }
};

TEST_P(Purchase, LivesPackIsGrantedSavedShownAndTheLabelComesBack) {
  game().saveTable.lives.number = 3;
  auto counter = counterText(vimbrel::CounterKind::Lives, "3");
  auto label = text("20 Lives for 2.49");
  game().ultimateInteractions.addPurchase(kLives20, counter, label);
  EXPECT_EQ(label->text(), "Loading..");
  ASSERT_EQ(service("store", "init").size(), 1u);  // at start-up only: one listener for the run
  EXPECT_EQ(service("store", "init")[0]["provider"], GetParam().provider);
  ASSERT_EQ(service("store", "purchase").size(), 1u);
  EXPECT_EQ(service("store", "purchase")[0]["productIdentifier"], kLives20);
  frames(3);
  EXPECT_EQ(label->text(), "Loading..");  // nothing answers by itself

  answer("purchase", {"purchased"});
  frames(3);  // the consumption's answer, where there is one
  EXPECT_EQ(stored().lives.number, 23);
  EXPECT_TRUE(stored().achievement("gainLives"));
  EXPECT_EQ(counter->text(), "23");
  EXPECT_EQ(label->text(), "20 Lives for 2.49");
  // Consumed once: the answer to the consumption asks for no other.
  ASSERT_EQ(service("store", "consumePurchase").size(), 1u);
  EXPECT_EQ(service("store", "consumePurchase")[0]["productIdentifier"], kLives20);
  EXPECT_EQ(replies("store", "storeTransaction").size(),
            GetParam().platform == Platform::Android ? 2u : 1u);
  EXPECT_GE(service("store", "finishTransaction").size(), 1u);
  EXPECT_EQ(errors(), 0u);
}

TEST_P(Purchase, GrantKeysOnTheProductOfTheTransaction) {
  auto counter = counterText(vimbrel::CounterKind::Hints, "5");
  game().ultimateInteractions.addPurchase(kLives5, counter, {});
  answer("purchase", {"purchased", kHints10});
  EXPECT_EQ(stored().lives.number, 5);
  EXPECT_EQ(stored().hints.number, 15);
  EXPECT_EQ(counter->text(), "15");
  // What is made purchasable again is what was bought.
  ASSERT_EQ(service("store", "consumePurchase").size(), 1u);
  EXPECT_EQ(service("store", "consumePurchase")[0]["productIdentifier"], kHints10);
}

TEST_P(Purchase, RemovingTheAdsWritesPurchasedOnlyIntoTheSettingsAdsLabel) {
  auto adsLabel = counterText(vimbrel::CounterKind::AdsLabel, "Remove");
  game().ultimateInteractions.addPurchase(kRemoveAds, adsLabel);
  answer("purchase", {"purchased"});
  EXPECT_FALSE(stored().ads.boolean);
  EXPECT_TRUE(stored().achievement("gainLives"));
  EXPECT_EQ(adsLabel->text(), "Purchased");

  auto livesCount = counterText(vimbrel::CounterKind::Lives, "5");
  auto label = text("Remove Ads 0.79");
  game().ultimateInteractions.addPurchase(kRemoveAds, livesCount, label);
  // Google says at once that the account owns it; Apple gives it again.
  if (GetParam().platform == Platform::Ios) answer("purchase", {"purchased"});
  frames(2);
  EXPECT_EQ(livesCount->text(), "5");
  EXPECT_EQ(label->text(), "Remove Ads 0.79");
  EXPECT_TRUE(alerts("Sorry").empty());
}

TEST_P(Purchase, ASecondTouchWhileLoadingStillGivesTheRowItsOwnText) {
  auto label = text("10 Lives for 1.49");
  game().ultimateInteractions.addPurchase("com.qorta.vimbrel.lives10", {}, label);
  game().ultimateInteractions.addPurchase("com.qorta.vimbrel.lives10", {}, label);
  answer("purchase", {"purchased"});
  frames(2);  // Google's consumption, before it sells the pack again
  answer("purchase", {"purchased"});
  EXPECT_EQ(label->text(), "10 Lives for 1.49");
  EXPECT_EQ(stored().lives.number, 25);
}

TEST_P(Purchase, ARestoreAndAPurchaseAskedTogetherEachGetTheirOwnAnswer) {
  // The store answers the oldest request first, so the second tap's answer
  // comes while the first one's is still due, in either order.
  for (bool restoreFirst : {true, false}) {
    SCOPED_TRACE(restoreFirst ? "Restore, then a lives row" : "a lives row, then Restore");
    auto counter =
        counterText(vimbrel::CounterKind::Lives, std::to_string(game().saveTable.lives.number));
    auto restoreLabel = text("Restore Purchases");
    auto livesLabel = text("5 Lives for 0.99");
    const int livesBefore = game().saveTable.lives.number;
    const std::size_t noticesBefore = alerts("Notice").size();
    auto askRestore = [&] {
      game().ultimateInteractions.addPurchase("restore", counter, restoreLabel);
    };
    auto askLives = [&] { game().ultimateInteractions.addPurchase(kLives5, counter, livesLabel); };
    auto answerRestore = [&] { answer("purchase", {"nothing"}); };
    auto answerLives = [&] {
      answer("purchase", {"purchased"});
      frames(3);  // the consumption's answer, where there is one
    };
    if (restoreFirst) {
      askRestore();
      askLives();
      answerRestore();
      answerLives();
    } else {
      askLives();
      askRestore();
      answerLives();
      answerRestore();
    }
    EXPECT_EQ(restoreLabel->text(), "Restore Purchases");
    EXPECT_EQ(livesLabel->text(), "5 Lives for 0.99");
    EXPECT_EQ(stored().lives.number, livesBefore + 5);
    EXPECT_EQ(counter->text(), std::to_string(livesBefore + 5));
    ASSERT_EQ(alerts("Notice").size(), noticesBefore + 1);
    EXPECT_EQ(alerts("Notice").back()["message"], "There were no purchases to restore.");
  }
  EXPECT_EQ(service("store", "init").size(), 1u);
  EXPECT_EQ(errors(), 0u);
}

TEST_P(Purchase, TransactionsThatCannotBeReadAreIgnored) {
  const std::vector<std::string> bad = {
      R"({"productIdentifier": "com.qorta.vimbrel.lives5"})",
      R"({"state": 1, "productIdentifier": "com.qorta.vimbrel.lives5"})",
      R"({"state": "purchased", "productIdentifier": 5})",
      R"({"state": "purchased"})",
      R"({"state": "failed", "errorType": 7, "errorString": "x"})",
      R"(["purchased", "com.qorta.vimbrel.lives5"])",
  };
  for (const std::string& transaction : bad) {
    auto label = text("5 Lives for 0.79");
    game().ultimateInteractions.addPurchase(kLives5, {}, label);
    const std::size_t errorsBefore = errors();
    answer("purchase", {transaction});
    EXPECT_EQ(errors(), errorsBefore + 1) << transaction;
    EXPECT_EQ(label->text(), "Loading..") << transaction;
  }
  EXPECT_EQ(stored().lives.number, 5);
  EXPECT_TRUE(alerts("Sorry").empty());
  EXPECT_TRUE(service("store", "consumePurchase").empty());
  EXPECT_TRUE(service("store", "finishTransaction").empty());
}

TEST_P(Purchase, FieldsTheGameDoesNotReadAreAllowed) {
  game().ultimateInteractions.addPurchase(kLives5, {}, {});
  answer("purchase", {R"({"state": "purchased", "productIdentifier": "com.qorta.vimbrel.lives5",)",
                      R"("receipt": "abc", "date": 12})"});
  EXPECT_EQ(stored().lives.number, 10);
}

TEST_P(Purchase, ThePlayerAnswersThroughAnAlertInAWindow) {
  engine().services().setAskPlayer(true);
  auto counter = counterText(vimbrel::CounterKind::Lives, "5");
  game().ultimateInteractions.addPurchase(kLives5, counter, {});
  ASSERT_TRUE(engine().alerts().showing());
  EXPECT_EQ(engine().alerts().top()->message, "Buy com.qorta.vimbrel.lives5 for £0.79?");
  EXPECT_EQ(engine().alerts().top()->buttons, Words({"Buy", "Cancel", "Fail"}));
  engine().alerts().pressTop(1);
  EXPECT_EQ(counter->text(), "5");  // the answer comes with the next frame
  frames(1);
  EXPECT_EQ(counter->text(), "10");
}

TEST_P(Purchase, WhatAnEarlierRunLeftUnfinishedIsDealtWithAtTheNextStart) {
  // A pack paid for while the game went down before it could finish the
  // transaction, and a purchase the game cannot read, which stays open.
  const testing_support::TempDir data;
  engine::Options options = on(GetParam().platform);
  options.dataDir = data / "data";
  headless_.reset();
  headless_ = std::make_unique<HeadlessGame>(options);
  headless_->enter();
  frames(1);
  game().ultimateInteractions.addPurchase(kLives5, {}, text("5 Lives for 0.79"));
  EXPECT_TRUE(engine().services().command("purchase", {"purchased"}));
  EXPECT_TRUE(engine().services().command("purchase", {R"({"state": "purchased"})"}));
  headless_.reset();  // before the answers are delivered

  headless_ = std::make_unique<HeadlessGame>(options);
  headless_->enter();
  frames(3);
  EXPECT_EQ(stored().lives.number, 10);
  std::size_t finished = 0;
  for (const auto& e : service("store", "finishTransaction")) finished += e["state"] == "purchased";
  EXPECT_EQ(finished, 1u);
  EXPECT_EQ(errors(), 1u);  // the unreadable one, said once a start
}

INSTANTIATE_TEST_SUITE_P(Stores, Purchase,
                         ::testing::Values(PlatformCase{Platform::Ios, "apple"},
                                           PlatformCase{Platform::Android, "google"}),
                         [](const auto& p) { return std::string(p.param.provider); });

// What a request ends with, for each reply of the store, on both phones:
// the grant, what a counter of each kind shows, the row's label, the alert,
// what is consumed and finished.
struct ReplyCase {
  std::string name;
  Platform platform;
  std::string product;              // requested; "restore" for a restore
  vimbrel::CounterKind counterKind; // of the counter text passed on
  Words reply;                      // the store's answer; empty: none is needed
  int lives = 5, hints = 5;
  bool adsOn = true;
  std::string counter = "5";        // the counter text afterwards
  std::string alertTitle;           // empty: no alert
  std::string alertMessage;
  Words consumed;
  int finished = 1;
};

class StoreReply : public ServicesTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(StoreReply, EndsAsItShould) {
  const ReplyCase& c = GetParam();
  start(c.platform);
  auto counter = counterText(c.counterKind, "5");
  auto label = text("Row label");
  game().ultimateInteractions.addPurchase(c.product, counter, label);
  if (!c.reply.empty()) answer("purchase", c.reply);
  frames(3);  // a consumption's answer
  const vimbrel::SaveTable record = stored();
  EXPECT_EQ(record.lives.number, c.lives);
  EXPECT_EQ(record.hints.number, c.hints);
  EXPECT_EQ(record.ads.boolean, c.adsOn);
  EXPECT_EQ(counter->text(), c.counter);
  EXPECT_EQ(label->text(), "Row label");
  if (c.alertTitle.empty()) {
    EXPECT_FALSE(engine().alerts().showing());
  } else {
    ASSERT_EQ(alerts(c.alertTitle).size(), 1u);
    EXPECT_EQ(alerts(c.alertTitle)[0]["message"], c.alertMessage);
  }
  Words consumed;
  for (const auto& e : service("store", "consumePurchase")) consumed.push_back(e["productIdentifier"]);
  EXPECT_EQ(consumed, c.consumed);
  std::size_t finished = 0;
  for (const auto& e : service("store", "finishTransaction")) finished += e.value("state", "") != "consumed";
  EXPECT_EQ(finished, static_cast<std::size_t>(c.finished));
}

const char* const kUnknownPurchase =
    R"({"state": "purchased", "productIdentifier": "com.qorta.vimbrel.lives5000"})";
const char* const kUnknownMessage =
    "The store delivered a purchase that this game does not sell (com.qorta.vimbrel.lives5000). "
    "It has been closed.";
const char* const kCancelled = "Your purchase has been cancelled, please try again!";
using vimbrel::CounterKind;

std::vector<ReplyCase> replyCases() {
  std::vector<ReplyCase> cases;
  for (const auto& [platform, tag] : {std::pair{Platform::Ios, "Ios"}, {Platform::Android, "Android"}}) {
    auto add = [&cases, platform, tag](ReplyCase c) {
      c.platform = platform;
      c.name += tag;
      cases.push_back(std::move(c));
    };
    add({"LivesPack", platform, kLives20, CounterKind::Lives, {"purchased"}, 25, 5, true, "25", "", "",
         {kLives20}});
    add({"HintsPackIntoALivesCounter", platform, kHints10, CounterKind::Lives, {"purchased"}, 5, 15, true,
         "5", "", "", {kHints10}});
    add({"HintsPackIntoAHintsCounter", platform, kHints10, CounterKind::Hints, {"purchased"}, 5, 15, true,
         "15", "", "", {kHints10}});
    add({"RemoveAdsIsNeverConsumed", platform, kRemoveAds, CounterKind::Lives, {"purchased"}, 5, 5,
         false, "5", "", "", {}});
    add({"RestoreBringsBackTheRemovalOfAds", platform, "restore", CounterKind::Lives,
         {"restored", kRemoveAds}, 5, 5, false, "5", "", "", {}});
    add({"RestoreOfAPackChangesNothing", platform, "restore", CounterKind::Lives,
         {"restored", kLives5}, 5, 5, true, "5", "Notice", "There were no purchases to restore.", {}});
    add({"RestoreWithNothingToRestore", platform, "restore", CounterKind::Lives, {"nothing"}, 5, 5, true,
         "5", "Notice", "There were no purchases to restore.", {}, 0});
    add({"UnknownProductIsFinishedAndSaid", platform, kLives5, CounterKind::Lives, {kUnknownPurchase}, 5,
         5, true, "5", "Notice", kUnknownMessage, {}});
    add({"Cancelled", platform, kLives5, CounterKind::Lives, {"cancelled"}, 5, 5, true, "5", "Sorry",
         kCancelled, {}});
    add({"Failed", platform, kLives5, CounterKind::Lives, {"failed", "paymentInvalid", "Declined"}, 5, 5,
         true, "5", "Sorry", "Your purchase has failed, please try again!paymentInvalidDeclined", {}});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Replies, StoreReply, ::testing::ValuesIn(replyCases()),
                         [](const auto& p) { return p.param.name; });

TEST_F(ServicesTest, RemoveAdsOwnedAlreadyIsNeitherChargedNorSoldAgain) {
  // Google refuses at once and the game takes that as the removal; Apple
  // gives it again without a charge.
  for (const Platform platform : {Platform::Ios, Platform::Android}) {
    start(platform);
    auto label = text("Remove Ads");
    game().ultimateInteractions.addPurchase(kRemoveAds, {}, label);
    answer("purchase", {"purchased"});
    game().saveTable.ads.boolean = true;  // as a fresh record would have it
    game().ultimateInteractions.addPurchase(kRemoveAds, {}, label);
    if (platform == Platform::Ios) answer("purchase", {"purchased"});
    frames(2);
    EXPECT_FALSE(stored().ads.boolean);
    EXPECT_EQ(label->text(), "Remove Ads");
    EXPECT_TRUE(alerts("Sorry").empty());
    EXPECT_TRUE(service("store", "consumePurchase").empty());
    std::vector<bool> charged;
    for (const auto& e : replies("store", "storeTransaction")) {
      if (e.contains("charged")) charged.push_back(e["charged"]);
    }
    const std::vector<bool> expected =
        platform == Platform::Ios ? std::vector<bool>{true, false} : std::vector<bool>{true};
    EXPECT_EQ(charged, expected);
  }
}

TEST_F(ServicesTest, RowsShowTheStoresOwnPricesOrNoneWithoutAStore) {
  struct Case {
    Platform platform;
    Words labels;
  };
  const std::vector<Case> cases = {
      {Platform::Ios, {"Remove Ads £0.79", "5 Lives for £0.79", "1000 Lives for £5.99"}},
      {Platform::Android, {"Remove Ads £0.79", "5 Lives for £0.79", "1000 Lives for £5.99"}},
      {Platform::Desktop, {"Remove Ads", "5 Lives", "1000 Lives"}},
  };
  for (const Case& c : cases) {
    start(c.platform);
    engine().scenes().gotoScene("shop");
    frames(2);
    for (const std::string& label : c.labels) EXPECT_EQ(texts(label).size(), 1u) << label;
    EXPECT_EQ(game().ultimateInteractions.priceOf(kLives20),
              c.platform == Platform::Desktop ? "" : "£2.49");
  }
}

TEST_F(ServicesTest, APriceThatComesWhileARowIsLoadingShowsWhenTheRowIsBack) {
  // Rows built before the store has answered show their names alone.
  headless_ = std::make_unique<HeadlessGame>(on(Platform::Ios));
  headless_->enter();
  engine().scenes().gotoScene("shop");
  engine().scenes().carryOut();
  ASSERT_EQ(texts("5 Lives").size(), 1u);
  engine::Handle<engine::Text> row = texts("5 Lives")[0]->textHandle();
  game().ultimateInteractions.addPurchase(kLives5, {}, row);
  frames(2);  // the prices arrive
  EXPECT_EQ(row->text(), "Loading..");
  EXPECT_EQ(texts("10 Lives for £1.49").size(), 1u);
  answer("purchase", {"cancelled"});
  EXPECT_EQ(row->text(), "5 Lives for £0.79");
}

TEST_F(ServicesTest, TheSettingsAdsRowReadsPurchasedOnceTheRemovalTakesEffect) {
  start(Platform::Ios);
  engine().scenes().gotoScene("settings");
  frames(2);
  tapText("Remove");
  ASSERT_EQ(service("store", "purchase").size(), 1u);
  EXPECT_EQ(service("store", "purchase")[0]["productIdentifier"], kRemoveAds);
  EXPECT_TRUE(texts("Loading..").empty());  // the settings screen gives no busy label
  answer("purchase", {"purchased"});
  EXPECT_EQ(texts("Purchased").size(), 1u);

  // Built again, the row says so and sells nothing.
  engine().scenes().gotoScene("settings");
  frames(2);
  EXPECT_EQ(texts("Purchased").size(), 1u);
  tapText("Purchased");
  EXPECT_EQ(service("store", "purchase").size(), 1u);
}

TEST_F(ServicesTest, TheDesktopHasNoStoreAndSaysSo) {
  start(Platform::Desktop);
  auto label = text("Remove Ads 0.79");
  game().ultimateInteractions.addPurchase(kRemoveAds, {}, label);
  ASSERT_EQ(alerts("Notice").size(), 1u);
  EXPECT_EQ(alerts("Notice")[0]["message"], "In-app purchases are not supported in the simulator.");
  EXPECT_EQ(alerts("Notice")[0]["buttons"], json({"OK"}));
  // In the game's look: its font, the button's face in its yellow over the
  // black of the outline.
  const auto ok = texts("OK");
  ASSERT_EQ(ok.size(), 1u);
  EXPECT_EQ(ok[0]->font(), vimbrel::kFontName);
  const auto& button = ok[0]->parent()->children();
  ASSERT_EQ(button.size(), 3u);
  for (const auto& [part, colour] : {std::pair{button[0].get(), vimbrel::kBlack},
                                     std::pair{button[1].get(), vimbrel::kPieceYellow}}) {
    EXPECT_EQ(part->fill().r, colour.r);
    EXPECT_EQ(part->fill().g, colour.g);
    EXPECT_EQ(part->fill().b, colour.b);
  }
  EXPECT_EQ(label->text(), "Remove Ads 0.79");
  EXPECT_TRUE(service("store", "init").empty());
  EXPECT_TRUE(service("store", "purchase").empty());
}

}  // namespace
