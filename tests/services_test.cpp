// The store, the advertisements and the outside services on a headless game
// with the sandboxes answering by command: purchases and their answers, the
// checks on what a store or a notification sends, the rewarded video, the
// full-screen advertisement after a level, the achievements, the share, the
// push grants, the shop screen and the in-level purchase menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/alert/alert.h"
#include "engine/display/display.h"
#include "engine/input/input.h"
#include "engine/services/services.h"
#include "level_play.h"
#include "play/add_menu.h"
#include "play/level_catalogue.h"
#include "play/level_design.h"
#include "play/purchase_menu.h"
#include "services/ultimate_interactions.h"
#include "support.h"

namespace {

using engine::Platform;
using nlohmann::json;
using testing_support::HeadlessGame;
using Words = std::vector<std::string>;

// These tests play the part of the outside services against a headless game. A test starts the
// game on a platform's profile, makes a request through ultimateInteractions or by touching the
// screen, then posts the sandbox's answer as a script command and runs frames so that it is
// delivered. It then checks three places: the trace events, the progress record read back from
// preferences, and the objects on the stage. ServicesTest owns the game and its helpers work
// through that one object, so a game must exist before they are called. The parameterised suites
// run the same steps on the iOS and Android profiles, where the order of the store's replies
// differs.
constexpr const char* kLives5 = "com.qorta.vimbrel.lives5";
constexpr const char* kLives20 = "com.qorta.vimbrel.lives20";
constexpr const char* kHints10 = "com.qorta.vimbrel.hints10";
constexpr const char* kRemoveAds = "com.qorta.vimbrel.removeads";

// Sets the platform alone; whatever else a game is configured with stays at the defaults of
// Options.
engine::Options on(Platform platform) {
  engine::Options options;
  options.platform = platform;
  return options;
}

// Walks the tree depth first and appends each object before its children, so a later entry in the
// same group lies after an earlier one. The vector is added to, not cleared, and its pointers are
// borrowed from the tree, so use them before frames run that could destroy the objects.
void collectAll(engine::Group& root, std::vector<engine::DisplayObject*>& out) {
  for (const auto& child : root.children()) {
    // A removed object can still be listed by its parent. Skipping it here also skips what hangs
    // below it, so text in a closed menu is not found.
    if (child->removed()) continue;
    out.push_back(child.get());
    // The kind has to be checked first, because the static_cast to Group does no check of its own.
    if (child->kind() == engine::DisplayObject::Kind::Group)
      collectAll(static_cast<engine::Group&>(*child), out);
  }
}

// Holds one game at a time together with its trace. Calling start again replaces both, so events
// counted after it belong to the new game alone; tests that loop over platforms rely on that.
class ServicesTest : public ::testing::Test {
 protected:
  /// A game on this profile, through start-up; `askPlayer` as in a window.
  void start(Platform platform, bool askPlayer = false) {
    // The right-hand side is built before the old game is destroyed, so on a second start two
    // games exist for a moment. A test that needs the old one gone first resets the pointer
    // itself.
    headless_ = std::make_unique<HeadlessGame>(on(platform));
    // Must come before enter, because start-up itself can already ask: with askPlayer on, the Game
    // Center question is showing as soon as start returns.
    engine().services().setAskPlayer(askPlayer);
    headless_->enter();
    frames(1);
  }

  engine::Engine& engine() { return headless_->engine(); }
  vimbrel::Game& game() { return headless_->game(); }
  void frames(int n) { headless_->frames(n); }
  /// A sandbox's answer, as a script verb gives it, delivered at the next frame.
  void answer(const std::string& verb, const Words& args) {
    // A true result means the verb was taken, not that the game could read what it carried.
    // Unreadable transactions pass this check too and show up afterwards as error events.
    EXPECT_TRUE(engine().services().command(verb, args)) << verb;
    // One frame more than the delivery needs. A store that answers a consumption as well takes
    // longer, so the purchase tests run further frames themselves.
    frames(2);
  }

  // Requests the game made of one service. The empty default keeps events without the key from
  // throwing or matching, and the matches are copied, so the result stays valid while later frames
  // add events.
  std::vector<json> service(const std::string& name, const std::string& request) {
    std::vector<json> out;
    for (const auto& e : headless_->events("service")) {
      if (e.value("service", "") == name && e.value("request", "") == request) out.push_back(e);
    }
    return out;
  }
  // The other direction: what a service sent back. A trace event is told apart by carrying a
  // "reply" key rather than a "request" key.
  std::vector<json> replies(const std::string& name, const std::string& reply) {
    std::vector<json> out;
    for (const auto& e : headless_->events("service")) {
      if (e.value("service", "") == name && e.value("reply", "") == reply) out.push_back(e);
    }
    return out;
  }
  /// The alerts shown with this title, in order.
  std::vector<json> alerts(const std::string& title) {
    std::vector<json> out;
    for (const auto& e : headless_->events("alert")) {
      // Events with the same title but no message are passed over, so the count is of alerts shown
      // and not of everything the trace says about them.
      if (e.value("title", "") == title && e.contains("message")) out.push_back(e);
    }
    return out;
  }
  std::size_t errors() { return headless_->events("error").size(); }
  // Counts the trace event called "store", which marks a save of the progress record. The shop's
  // own traffic is different: it comes as "service" events whose service is "store".
  std::size_t stores() { return headless_->events("store").size(); }
  // Reads the record back from the preferences instead of looking at game().saveTable, so an
  // expectation on it proves that the change was saved and not merely made in memory. With no
  // record it reports a failure and hands back a default table, which lets the test run on.
  vimbrel::SaveTable stored() {
    auto table = vimbrel::loadSaveTable(engine().preferences(), engine().trace());
    EXPECT_TRUE(table) << "no progress record stored";
    return table ? *table : vimbrel::SaveTable();
  }

  /// A counter text on the stage, marked with what it counts.
  engine::Handle<engine::Text> counterText(vimbrel::CounterKind kind, const std::string& s) {
    auto handle = text(s);
    // The mark decides whether a grant writes into this text. A hints pack bought with a Lives
    // counter passed along leaves that counter at "5", while a Hints counter goes to "15".
    vimbrel::UltimateInteractions::markCounter(*handle.get(), kind);
    return handle;
  }
  /// A text on the stage, as a screen's counter text or row label would be.
  engine::Handle<engine::Text> text(const std::string& s) {
    return engine()
        .display()
        .newText(engine().display().stage(), s, 10, 10, "Arial-BoldMT", 12)
        .textHandle();
  }
  // The walk starts at the stage, so it covers the scene, menus laid over it, banners and alerts
  // alike.
  std::vector<engine::DisplayObject*> everything() {
    std::vector<engine::DisplayObject*> out;
    collectAll(engine().display().stage(), out);
    return out;
  }
  // Matches the whole string exactly, so "5 Lives" does not find "5 Lives for £0.79". Texts
  // scrolled out of view are found as well; being removed is the one thing that hides a text from
  // this search.
  std::vector<engine::Text*> texts(const std::string& s) {
    std::vector<engine::Text*> out;
    for (auto* o : everything()) {
      if (o->kind() == engine::DisplayObject::Kind::Text &&
          static_cast<engine::Text*>(o)->text() == s) {
        out.push_back(static_cast<engine::Text*>(o));
      }
    }
    return out;
  }
  std::vector<engine::Image*> images(const std::string& path) {
    std::vector<engine::Image*> out;
    for (auto* o : everything()) {
      if (o->kind() == engine::DisplayObject::Kind::Image &&
          static_cast<engine::Image*>(o)->path() == path) {
        out.push_back(static_cast<engine::Image*>(o));
      }
    }
    return out;
  }
  // Maps the object's local origin through its parents to stage coordinates, the ones touches use.
  // That point is the visible middle for an object anchored at its centre.
  static engine::Point centreOf(const engine::DisplayObject& o) {
    return o.worldTransform().apply({0, 0});
  }

  void touch(engine::TouchPhase phase, float x, float y) {
    // The touch is queued and then a frame is run for it, so the phases of one gesture reach the
    // game in separate frames, as they would from a finger.
    engine().input().push(phase, x, y);
    frames(1);
  }
  void tap(engine::Point p) {
    touch(engine::TouchPhase::Began, p.x, p.y);
    touch(engine::TouchPhase::Ended, p.x, p.y);
    frames(1);
  }
  /// A drag sideways that ends at rest, so the strip stops where the finger left it.
  void dragSlowly(engine::Point from, float dx) {
    touch(engine::TouchPhase::Began, from.x, from.y);
    // One step for every 10 units: a dx of -400 gives 40 moves of -10 each. Below 10 units the
    // count is 0, the loop is skipped and nothing is divided by it.
    const int steps = static_cast<int>(std::abs(dx) / 10);
    for (int i = 1; i <= steps; ++i)
      touch(engine::TouchPhase::Moved, from.x + dx * i / steps, from.y);
    // Twenty moves at the same spot let the measured speed fall to nothing before the release.
    // Without them the strip would be flicked and coast on past the finger.
    for (int i = 0; i < 20; ++i) touch(engine::TouchPhase::Moved, from.x + dx, from.y);
    touch(engine::TouchPhase::Ended, from.x + dx, from.y);
    frames(30);
  }
  // Insists on exactly one match, since with two the tap could land on the wrong one. A failed
  // ASSERT leaves this helper only; the calling test goes on without the tap.
  void tapText(const std::string& s) {
    const auto found = texts(s);
    ASSERT_EQ(found.size(), 1u) << s;
    tap(centreOf(*found[0]));
  }

  // Null until start, or a test that builds its own game, fills it. The helpers dereference it
  // without checking.
  std::unique_ptr<HeadlessGame> headless_;
};

// Purchases

struct PlatformCase {
  Platform platform;
  // Both the provider expected in the trace of the store's init and the suffix of the test's name,
  // so it has to consist of characters that gtest accepts in a name.
  const char* provider;
};

// Each TEST_P of this suite runs once per store, in a game already started on that platform. Where
// the stores differ, the test branches on GetParam().platform.
class Purchase : public ServicesTest, public ::testing::WithParamInterface<PlatformCase> {
 protected:
  void SetUp() override { start(GetParam().platform); }
};

TEST_P(Purchase, LivesPackIsGrantedSavedShownAndTheLabelComesBack) {
  // Changes the record in memory alone. Starting from 3 instead of the usual 5 shows that the
  // grant adds to the current value: 3 + 20 = 23.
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

  // With no product named, the sandbox answers for the product that was requested.
  answer("purchase", {"purchased"});
  frames(3);  // the consumption's answer, where there is one
  EXPECT_EQ(stored().lives.number, 23);
  EXPECT_TRUE(stored().achievement("gainLives"));
  EXPECT_EQ(counter->text(), "23");
  EXPECT_EQ(label->text(), "20 Lives for 2.49");
  // Consumed once: the answer to the consumption asks for no other.
  ASSERT_EQ(service("store", "consumePurchase").size(), 1u);
  EXPECT_EQ(service("store", "consumePurchase")[0]["productIdentifier"], kLives20);
  // On Android the consumption comes back as a second transaction, while iOS sends the purchase
  // alone. That second one must not set off another consumption, or the two would go on answering
  // each other.
  EXPECT_EQ(replies("store", "storeTransaction").size(),
            GetParam().platform == Platform::Android ? 2u : 1u);
  EXPECT_GE(service("store", "finishTransaction").size(), 1u);
  EXPECT_EQ(errors(), 0u);
}

TEST_P(Purchase, GrantKeysOnTheProductOfTheTransaction) {
  auto counter = counterText(vimbrel::CounterKind::Hints, "5");
  game().ultimateInteractions.addPurchase(kLives5, counter, {});
  // The request was for 5 lives but the store delivers 10 hints. The grant follows the delivery,
  // so hints go from 5 to 15 and lives stay at 5.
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
  // ads.boolean is true while advertisements are shown, so a removal turns it to false.
  EXPECT_FALSE(stored().ads.boolean);
  EXPECT_TRUE(stored().achievement("gainLives"));
  EXPECT_EQ(adsLabel->text(), "Purchased");

  // The second round passes a Lives counter for the same product. It has to keep its number:
  // "Purchased" belongs in a text marked AdsLabel and nowhere else.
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
  // By now the label reads "Loading..". The text to put back must be the one from before the first
  // touch; if this call took the current text as the row's own, the row would read "Loading.." for
  // good.
  game().ultimateInteractions.addPurchase("com.qorta.vimbrel.lives10", {}, label);
  answer("purchase", {"purchased"});
  frames(2);  // Google's consumption, before it sells the pack again
  answer("purchase", {"purchased"});
  EXPECT_EQ(label->text(), "10 Lives for 1.49");
  // Both purchases count: 5 + 10 + 10 = 25.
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
    // Both orders run in the same game, so the expectations are relative to the state at the start
    // of each round. Lives go from 5 to 10 in the first round and from 10 to 15 in the second.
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
    // The answers are posted in the order of the requests, since the sandbox matches each answer
    // to the oldest request still waiting.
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
  // Each entry breaks one thing: no state, a state that is a number, a product that is a number,
  // no product, an error type that is a number, and an array in place of an object.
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
    // Nothing in such a transaction can be relied on to say which request it answers, so the
    // request stays open and its row keeps the busy text.
    EXPECT_EQ(label->text(), "Loading..") << transaction;
  }
  EXPECT_EQ(stored().lives.number, 5);
  EXPECT_TRUE(alerts("Sorry").empty());
  EXPECT_TRUE(service("store", "consumePurchase").empty());
  // An unfinished transaction stays with the store, which is why the game neither consumes nor
  // finishes what it could not read.
  EXPECT_TRUE(service("store", "finishTransaction").empty());
}

TEST_P(Purchase, FieldsTheGameDoesNotReadAreAllowed) {
  game().ultimateInteractions.addPurchase(kLives5, {}, {});
  // The two raw strings stand next to each other without a comma, so they join into a single JSON
  // argument. A comma between them would make two broken ones.
  answer("purchase", {R"({"state": "purchased", "productIdentifier": "com.qorta.vimbrel.lives5",)",
                      R"("receipt": "abc", "date": 12})"});
  EXPECT_EQ(stored().lives.number, 10);
}

TEST_P(Purchase, ThePlayerAnswersThroughAnAlertInAWindow) {
  // Turned on after start-up, so the Game Center question does not lie on top of the purchase
  // alert.
  engine().services().setAskPlayer(true);
  auto counter = counterText(vimbrel::CounterKind::Lives, "5");
  game().ultimateInteractions.addPurchase(kLives5, counter, {});
  ASSERT_TRUE(engine().alerts().showing());
  EXPECT_EQ(engine().alerts().top()->message, "Buy com.qorta.vimbrel.lives5 for £0.79?");
  EXPECT_EQ(engine().alerts().top()->buttons, Words({"Buy", "Cancel", "Fail"}));
  // Buttons are counted from 1, so this presses "Buy".
  engine().alerts().pressTop(1);
  EXPECT_EQ(counter->text(), "5");  // the answer comes with the next frame
  frames(1);
  EXPECT_EQ(counter->text(), "10");
}

TEST_P(Purchase, WhatAnEarlierRunLeftUnfinishedIsDealtWithAtTheNextStart) {
  // A pack paid for while the game went down before it could finish the
  // transaction, and a purchase the game cannot read, which stays open.
  const testing_support::TempDir data;
  // Both runs are given the same data directory, which is what carries the record and the store's
  // open transactions from one game to the next.
  engine::Options options = on(GetParam().platform);
  options.dataDir = data / "data";
  headless_.reset();
  headless_ = std::make_unique<HeadlessGame>(options);
  headless_->enter();
  frames(1);
  game().ultimateInteractions.addPurchase(kLives5, {}, text("5 Lives for 0.79"));
  // Sent with command and not with answer, because answer runs frames and would deliver the
  // transactions before the game is torn down.
  EXPECT_TRUE(engine().services().command("purchase", {"purchased"}));
  EXPECT_TRUE(engine().services().command("purchase", {R"({"state": "purchased"})"}));
  headless_.reset();  // before the answers are delivered

  headless_ = std::make_unique<HeadlessGame>(options);
  headless_->enter();
  frames(3);
  EXPECT_EQ(stored().lives.number, 10);
  std::size_t finished = 0;
  // Adds 1 for each finished transaction whose state is "purchased". The finish of a consumption
  // has another state and is left out, so the count is 1 on both stores.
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
  // The values expected in the saved record after the reply, not amounts granted.
  int lives = 5, hints = 5;
  bool adsOn = true;
  std::string counter = "5";        // the counter text afterwards
  std::string alertTitle;           // empty: no alert
  std::string alertMessage;
  Words consumed;
  // Leaves out the finish of a consumption, so one number serves both platforms.
  int finished = 1;
};

// Has no SetUp that starts a game: the platform is part of the case, so the test body starts it.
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
  // Whatever the reply was, the busy text must be gone and the row must have its own label back.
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
  // On Android the consumption is finished as a transaction of its own with the state "consumed".
  // Leaving it out keeps the expected number equal on both platforms; an event without a state
  // does count.
  for (const auto& e : service("store", "finishTransaction")) finished += e.value("state", "") != "consumed";
  EXPECT_EQ(finished, static_cast<std::size_t>(c.finished));
}

const char* const kUnknownPurchase =
    R"({"state": "purchased", "productIdentifier": "com.qorta.vimbrel.lives5000"})";
// Compared with the alert character by character, including the product identifier from the
// transaction above.
const char* const kUnknownMessage =
    "The store delivered a purchase that this game does not sell (com.qorta.vimbrel.lives5000). "
    "It has been closed.";
const char* const kCancelled = "Your purchase has been cancelled, please try again!";
using vimbrel::CounterKind;

// Builds ten cases for each of the two phones, twenty in all. The lambda sets the platform and
// appends its tag to the name, because names within one suite have to be unique.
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
    // The same purchase appears twice, once for each kind of counter. The record gains 10 hints
    // both times (5 + 10 = 15), but the text shows it only when it is marked as counting hints.
    add({"HintsPackIntoALivesCounter", platform, kHints10, CounterKind::Lives, {"purchased"}, 5, 15, true,
         "5", "", "", {kHints10}});
    add({"HintsPackIntoAHintsCounter", platform, kHints10, CounterKind::Hints, {"purchased"}, 5, 15, true,
         "15", "", "", {kHints10}});
    // The removal is owned for good, so nothing is consumed: consuming would let it be sold again.
    // The transaction is still finished once.
    add({"RemoveAdsIsNeverConsumed", platform, kRemoveAds, CounterKind::Lives, {"purchased"}, 5, 5,
         false, "5", "", "", {}});
    add({"RestoreBringsBackTheRemovalOfAds", platform, "restore", CounterKind::Lives,
         {"restored", kRemoveAds}, 5, 5, false, "5", "", "", {}});
    // A pack was used up when it was bought, so restoring one grants nothing and the player reads
    // the same notice as with an empty restore. The transaction that came is finished all the
    // same.
    add({"RestoreOfAPackChangesNothing", platform, "restore", CounterKind::Lives,
         {"restored", kLives5}, 5, 5, true, "5", "Notice", "There were no purchases to restore.", {}});
    // No transaction is delivered here, so there is none to finish; hence the 0 at the end.
    add({"RestoreWithNothingToRestore", platform, "restore", CounterKind::Lives, {"nothing"}, 5, 5, true,
         "5", "Notice", "There were no purchases to restore.", {}, 0});
    // Nothing can be granted for a product the game does not know. It is finished, so that it does
    // not come back at each start, but it is not consumed.
    add({"UnknownProductIsFinishedAndSaid", platform, kLives5, CounterKind::Lives, {kUnknownPurchase}, 5,
         5, true, "5", "Notice", kUnknownMessage, {}});
    add({"Cancelled", platform, kLives5, CounterKind::Lives, {"cancelled"}, 5, 5, true, "5", "Sorry",
         kCancelled, {}});
    // The three words are the state, the error type and the error text. The alert puts the last
    // two straight after its own sentence, with no space between.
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
    // Puts the flag back in memory, so the second request has something to change and the check on
    // the stored record can tell that it took effect.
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
    // On iOS both purchases bring a transaction and the second is marked as not charged. On
    // Android the refusal carries no "charged" entry, which leaves the first purchase alone in the
    // list.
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
    // Without a store there is no price, and the empty string makes the rows fall back to the bare
    // product name.
    EXPECT_EQ(game().ultimateInteractions.priceOf(kLives20),
              c.platform == Platform::Desktop ? "" : "£2.49");
  }
}

TEST_F(ServicesTest, APriceThatComesWhileARowIsLoadingShowsWhenTheRowIsBack) {
  // Rows built before the store has answered show their names alone.
  headless_ = std::make_unique<HeadlessGame>(on(Platform::Ios));
  headless_->enter();
  engine().scenes().gotoScene("shop");
  // Carries out the scene change at once, without a frame. A frame would also move the store's
  // answer along.
  engine().scenes().carryOut();
  ASSERT_EQ(texts("5 Lives").size(), 1u);
  engine::Handle<engine::Text> row = texts("5 Lives")[0]->textHandle();
  game().ultimateInteractions.addPurchase(kLives5, {}, row);
  frames(2);  // the prices arrive
  EXPECT_EQ(row->text(), "Loading..");
  EXPECT_EQ(texts("10 Lives for £1.49").size(), 1u);
  answer("purchase", {"cancelled"});
  // The text put back is composed anew with the price that came in the meantime; the "5 Lives"
  // saved when the row went busy would be out of date.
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
  // Still 1, the purchase from before: touching a row that reads "Purchased" sends no request.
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
  // The children lie in drawing order: outline first, face over it, and the text found above as
  // the third.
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

TEST_F(ServicesTest, InAWindowTheSandboxesAskThePlayer) {
  start(Platform::Ios, true);
  // Game Center asks at start-up; signing in reports what is earned.
  ASSERT_TRUE(engine().alerts().showing());
  EXPECT_EQ(engine().alerts().top()->title, "Sandbox Game Center");
  // Set before the sign-in is answered, so exactly one achievement is waiting to be reported when
  // it succeeds.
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

// Advertisements

TEST_F(ServicesTest, TheVideoGrantsALifeAtOnceOnlyOnceOneIsDownloaded) {
  start(Platform::Ios);
  auto counter = counterText(vimbrel::CounterKind::Lives, "5");
  game().ultimateInteractions.addAds("vunglePlay", counter, true, false);
  ASSERT_EQ(alerts("Ad Not Ready!").size(), 1u);
  EXPECT_EQ(alerts("Ad Not Ready!")[0]["message"], "Please check back in a minute!");
  EXPECT_TRUE(service("vungle", "showAd").empty());
  EXPECT_EQ(counter->text(), "5");
  // Closes the notice so that it does not stay over the stage for the rest of the test.
  engine().alerts().pressTop(1);

  answer("video", {"cached"});
  EXPECT_TRUE(game().ultimateInteractions.vungleReady);
  game().ultimateInteractions.addAds("vunglePlay", counter, true, false);
  // No frame has run since the request, which shows that the life is granted on asking for the
  // video and not when it ends: 5 + 1 = 6.
  EXPECT_EQ(stored().lives.number, 6);
  EXPECT_EQ(counter->text(), "6");
  ASSERT_EQ(service("vungle", "showAd").size(), 1u);
  EXPECT_EQ(service("vungle", "showAd")[0]["adType"], "interstitial");

  // The next one has not been downloaded yet: it fails to start, the reward stays.
  frames(2);
  game().ultimateInteractions.addAds("vunglePlay", counter, true, false);
  frames(2);
  // The request was accepted, so the life was added (6 + 1 = 7). The failure to start comes later
  // and brings the second "Ad Not Ready!" without taking the life back.
  EXPECT_EQ(stored().lives.number, 7);
  EXPECT_EQ(alerts("Ad Not Ready!").size(), 2u);
}

TEST_F(ServicesTest, WithAdsRemovedOnlyTheVungleKindsAskAnything) {
  start(Platform::Ios);
  game().saveTable.ads.boolean = false;
  // Counts the requests to all services together, so a call to an unexpected one would be noticed
  // as well.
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
  // The banner is placed by its centre. With a height of 50, a y of 25 above the bottom edge puts
  // its lower side exactly on that edge.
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
  // Later children of the stage are drawn over earlier ones, so a greater position means the
  // banner covers the new scene. It is checked after a scene change because that is when a new
  // group joins the stage.
  EXPECT_GT(bannerGroup, scene);
}

// A level on an iOS profile, where RevMob prepares its full-screen ads.
class LevelAds : public ServicesTest {
 protected:
  void SetUp() override { start(Platform::Ios); }
  // Saves a designed layout as level 3 and enters that level. Calling it again starts the level
  // afresh, which also prepares a new advertisement.
  void build(const json& record) {
    json table = {{vimbrel::levelKey(vimbrel::levelInfo(3).record), record}};
    ASSERT_TRUE(vimbrel::saveLevelDesign(game(), table));
    engine().scenes().gotoScene(vimbrel::levelSceneName(3));
    frames(2);
  }
  // Picks the man at x, presses the start button and runs until the level reports a result. The
  // outcome is judged by whether the man picked is the one the ball strikes.
  void playChoosing(float x) {
    tap({x, 290});  // on the man, above the banner (which takes the touches on it)
    tap({420, 47});
    const std::size_t shown = headless_->events("outcome").size();
    // Stops at the first outcome beyond those already in the trace, so it also works for a second
    // play in the same game. The limit of 480 frames keeps a level that never ends from hanging
    // the run.
    for (int i = 0; i < 8 * 60 && headless_->events("outcome").size() == shown; ++i) frames(1);
    frames(2);
  }
};

TEST_F(LevelAds, AFailedLevelShowsTheAdPreparedAtItsStartAndACompletedOneNone) {
  const std::vector<level_play::ManAt> men = {{150}, {330}};
  // The ball hangs above the man at 150. Choosing 330 therefore fails the level and choosing 150
  // completes it.
  const json record = level_play::designRecord(men, {level_play::ballAbove(men[0], 30)});
  build(record);
  const engine::AdId prepared = game().revMobStore;
  ASSERT_NE(prepared, engine::kNoAd);
  // An advertisement appears when it is created unless it is hidden, so the level hides it until
  // the result calls for it.
  EXPECT_EQ(service("revmob", "hideFullscreen").back()["ad"], prepared);
  playChoosing(330);  // the other man is struck
  ASSERT_EQ(headless_->events("outcome").back()["result"], "TRY AGAIN");
  ASSERT_EQ(service("revmob", "showFullscreen").size(), 1u);
  EXPECT_EQ(service("revmob", "showFullscreen")[0]["ad"], prepared);

  build(record);
  playChoosing(150);
  ASSERT_EQ(headless_->events("outcome").back()["result"], "COMPLETE");
  // The trace still holds the one from the failed round, so an unchanged count means the completed
  // level showed none.
  EXPECT_EQ(service("revmob", "showFullscreen").size(), 1u);
}

// Achievements, sharing, push

const std::vector<std::string> kReportOrder = {
    "com.qorta.vimbrel.tutorial", "com.qorta.vimbrel.gainlives", "com.qorta.vimbrel.facebookshare",
    "com.qorta.vimbrel.watchad",  "com.qorta.vimbrel.level1",    "com.qorta.vimbrel.level12",
    "com.qorta.vimbrel.level18",  "com.qorta.vimbrel.level55",   "com.qorta.vimbrel.level65",
    "com.qorta.vimbrel.level71",  "com.qorta.vimbrel.stage1",    "com.qorta.vimbrel.stage2",
    "com.qorta.vimbrel.stage3",   "com.qorta.vimbrel.stage4"};

TEST_F(ServicesTest, AchievementsAreReportedInTheirOrderOnlyAfterAGameCenterLogin) {
  start(Platform::Ios);
  // Sets each flag directly in memory. With no one signed in, the check that follows must report
  // none of them.
  for (std::string_view flag : vimbrel::kAchievementNames)
    game().saveTable.achievement(flag) = true;
  game().ultimateInteractions.checkAcheivements();
  EXPECT_TRUE(service("gamecenter", "unlockAchievement").empty());

  // The sign-in itself sets off the reports; nothing here calls checkAcheivements again before
  // they are counted.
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
  // The trace keeps the 14 reports of the first sign-in, so the same size means that none was
  // added.
  EXPECT_EQ(service("gamecenter", "unlockAchievement").size(), kReportOrder.size());
}

TEST_F(ServicesTest, CompletingLevel18ReportsLevel18AndStage1) {
  start(Platform::Ios);
  answer("gamecenter", {"login", "ok"});
  game().addMenu.awardLevelAchievement(18);
  std::vector<std::string> ids;
  for (const auto& u : service("gamecenter", "unlockAchievement")) ids.push_back(u["identifier"]);
  // One level can earn two achievements, its own and that of the stage, and they are reported in
  // that order.
  EXPECT_EQ(ids, Words({"com.qorta.vimbrel.level18", "com.qorta.vimbrel.stage1"}));
}

TEST_F(ServicesTest, OnAndroidNothingReachesGameCenterThoughTheFlagsAreSaved) {
  start(Platform::Android);
  EXPECT_TRUE(service("gamecenter", "init").empty());
  // The command is accepted on this platform too, but no sign-in was requested, so nothing in the
  // game takes up the answer.
  EXPECT_TRUE(engine().services().command("gamecenter", {"login", "ok"}));
  frames(2);
  game().addMenu.awardLevelAchievement(1);
  EXPECT_FALSE(game().GCLoggedIn);
  EXPECT_TRUE(stored().achievement("level1"));
  EXPECT_TRUE(service("gamecenter", "unlockAchievement").empty());
}

struct ShareCase {
  Platform platform;
  bool askForHelp;
  const char* text;
  // Whether the "share" achievement is expected in the saved record after the dialog has opened.
  bool shareFlag;
};

class Share : public ServicesTest, public ::testing::WithParamInterface<ShareCase> {};

TEST_P(Share, ALoginComposesTheTextAndOpensTheFeedDialog) {
  const ShareCase& c = GetParam();
  start(c.platform);
  // Asks for the login and nothing more. The text and the feed dialog wait for its answer, which
  // is why no dialog is expected yet.
  game().ultimateInteractions.addSocial(7, c.askForHelp);
  ASSERT_EQ(service("facebook", "login").size(), 1u);
  EXPECT_TRUE(service("facebook", "showDialog").empty());
  answer("facebook", {"login", "ok"});
  EXPECT_EQ(game().statusUpdate, c.text);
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
  // The text is composed after a successful login, so a cancelled one leaves it empty.
  EXPECT_TRUE(game().statusUpdate.empty());
}

TEST_F(ServicesTest, APushGrantsWhatItsKeysNameEachSavedAtOnce) {
  start(Platform::Android);
  const std::size_t before = stores();
  // Keys set to false are readable but grant nothing: lives go from 5 to 8, hints from 5 to 10,
  // and livesx1 adds none.
  answer("push", {R"({"livesx3": true, "hintsx5": true, "livesx1": false})"});
  EXPECT_EQ(stored().lives.number, 8);
  EXPECT_EQ(stored().hints.number, 10);
  // Two grants, two saves: each is written on its own, so an interruption between them would not
  // lose the first.
  EXPECT_EQ(stores(), before + 2);
  // The keys can also be given as plain words, each counting as true: 8 + 1 + 5 = 14 lives and 10
  // + 1 + 3 = 14 hints.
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
  // A key the game knows must hold a boolean and the whole must be an object. The last entry has a
  // good livesx3 beside a bad hintsx1 and still grants nothing, so the notification is checked in
  // full before anything is given.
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

// The shop screen

class Shop : public ServicesTest {
 protected:
  // Runs two frames after asking for the scene, so the shop is built and its rows show the store's
  // prices, which the tests use to find them.
  void SetUp() override {
    start(Platform::Ios);
    engine().scenes().gotoScene("shop");
    frames(2);
  }
  /// Where the row with this label is on the screen now (its image's centre).
  engine::Point row(const std::string& label) {
    const auto found = texts(label);
    EXPECT_EQ(found.size(), 1u) << label;
    // The failure is already recorded, so the origin is returned to let the test go on instead of
    // reading an empty list.
    if (found.empty()) return {};
    const engine::Point at = centreOf(*found[0]);
    // The label sits below the row's image; 63 units up is the middle of the image, where a touch
    // counts as touching the row.
    return {at.x, at.y - 63};
  }
  // Moves in one jump and lets go at once, so the strip keeps its speed and coasts, unlike
  // dragSlowly. Read a row's position again afterwards.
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
  // Starts far to the left of any row, so the first comparison passes and each later row must lie
  // strictly to the right of the one before.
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
  // 5 + 20 = 25, although the row touched was the one for removing the ads. That row gets its text
  // back because its request has been answered.
  EXPECT_EQ(game().livesText->text(), "25");
  EXPECT_EQ(texts("Remove Ads £0.79").size(), 1u);
}

TEST_F(Shop, ADragOfSixUnitsScrollsAndBuysNothingAndOneOfFiveBuys) {
  const engine::Point removeAds = row("Remove Ads £0.79");
  drag(removeAds, -6);
  EXPECT_TRUE(service("store", "purchase").empty());
  EXPECT_LT(row("Remove Ads £0.79").x, removeAds.x);

  const engine::Point now = row("Remove Ads £0.79");
  // Five units still count as a tap and six as a scroll. The position was read again because the
  // first drag moved the strip.
  drag(now, 5);
  EXPECT_EQ(service("store", "purchase").size(), 1u);
}

TEST_F(Shop, WhilePausedTheWatchAdAndRestoreRowsIgnoreTouchesAndTheOthersAct) {
  answer("video", {"cached"});
  game().addMenu.paused = true;
  tap(row("Watch Ad for life"));
  EXPECT_TRUE(service("vungle", "showAd").empty());
  // Neither a video nor a refusal: the touch did nothing at all. The video was made ready
  // beforehand, so a touch that did get through would show.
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

// The in-level purchase menu

class InLevelMenu : public ServicesTest {
 protected:
  // Enters level 2 with a layout of its own, so the lives display, the basket and the start button
  // are those of a real level.
  void SetUp() override {
    start(Platform::Ios);
    const std::vector<level_play::ManAt> men = {{150}, {330}};
    json table = {{vimbrel::levelKey(vimbrel::levelInfo(2).record),
                   level_play::designRecord(men, {level_play::ballAbove(men[0], 30)})}};
    ASSERT_TRUE(vimbrel::saveLevelDesign(game(), table));
    engine().scenes().gotoScene(vimbrel::levelSceneName(2));
    frames(2);
  }
  // Looks the group up on each call, because entering a level again replaces it.
  engine::Group& scene() { return *engine().scenes().currentGroup(); }
  engine::Group& livesDisplay() { return *game().livesText->parent(); }
  // Opens the menu inside the lives display and passes the count, heart and basket to be lifted
  // above it. The basket's own touch handler is not used, so its pressed flag is set by hand.
  void openFromBasket() {
    vimbrel::openPurchaseMenu(game(), livesDisplay(), game().livesText, game().addMenu.livesImage,
                              game().addMenu.basketImage);
    game().addMenu.basketPressed = true;  // as the basket does after opening it
    frames(1);
  }
  engine::Image* tint() {
    const auto tints = images("assets/in-gameMenu/mainBackground.png");
    // The last match in drawing order is the tint of the topmost menu. Null means that no menu is
    // open.
    return tints.empty() ? nullptr : tints.back();
  }
  engine::Point row(const std::string& label) {
    // at(0) throws when there is no such label, which ends the test with a failure instead of
    // tapping at a made-up place.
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
  // Closing empties the menu's group and releases the basket, so that the basket can open the menu
  // again.
  EXPECT_EQ(game().menuGroup->numChildren(), 0u);
  EXPECT_FALSE(game().addMenu.basketPressed);
}

TEST_F(InLevelMenu, TheArrowsTurnTheCardsAndNeverCloseTheMenu) {
  openFromBasket();
  // The two arrows lie 118 units to the left and right of the middle at 240.
  const engine::Point back{122, 209.5f}, on{358, 209.5f};
  // Measures the strip by its first card on each call, so one number tells how far it has turned,
  // even when that card is off the screen.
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
  // The comma makes both calls the body of the loop, so each tap has its 30 frames to turn. From
  // the second card five taps reach the last, and the other three must change nothing.
  for (int i = 0; i < 8; ++i) tap(on), frames(30);  // past the last card it stays on the last
  // The first step is 198 units and the later ones 200, so at the seventh card the first stands at
  // 240 - 198 - 1000 = -958.
  EXPECT_NEAR(firstCardX(), 240 - 198 - 200 * 5, 0.5f);
  EXPECT_TRUE(service("store", "purchase").empty());
  EXPECT_TRUE(game().addMenu.basketPressed);
}

TEST_F(InLevelMenu, OverTheEndOfLevelMenuTheTintIsNearlyClear) {
  // Has to be set before the menu opens, since the strength of the tint is chosen then.
  game().addMenu.endMenuShowing = true;
  openFromBasket();
  EXPECT_FLOAT_EQ(tint()->alpha(), 0.01f);
}

TEST_F(InLevelMenu, OpenedFromTheStartButtonItsGrantsShowInTheBasketAtOnce) {
  game().saveTable.lives.number = 0;
  // Saved and then entered again, so that the level builds its display from a record with no
  // lives.
  game().saveTheTable();
  engine().scenes().gotoScene(vimbrel::levelSceneName(2));
  frames(2);
  ASSERT_EQ(game().livesText->text(), "0");
  tap({420, 47});  // the start button, with no life left
  ASSERT_EQ(images("assets/in-gameMenu/mainBackground.png").size(), 1u);
  answer("video", {"cached"});
  // The life goes from 0 to 1 both in the record and in the count on the level, even though this
  // menu was not opened from the basket.
  tap(row("Watch Ad for life"));
  EXPECT_EQ(stored().lives.number, 1);
  EXPECT_EQ(game().livesText->text(), "1");
}

TEST_F(InLevelMenu, EachTintClosesItsOwnMenu) {
  // Opened straight on the scene, with no lives display to lift above the tint.
  vimbrel::openPurchaseMenu(game(), scene());
  vimbrel::openPurchaseMenu(game(), scene());  // as the start button opens one over another
  frames(1);
  EXPECT_EQ(images("assets/in-gameMenu/mainBackground.png").size(), 2u);
  // The upper tint takes the touch and closes its own menu; the lower one must stay for the second
  // tap, which shows that the touch does not go through both.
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
  // No video is ready, so the alert is the sign that the row acted on the touch. In the shop the
  // same row stays silent while paused.
  EXPECT_EQ(alerts("Ad Not Ready!").size(), 1u);
}

}  // namespace
