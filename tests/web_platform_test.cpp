// The browser's page as a platform of its own: no store, no advertising
// network, no push service and no Facebook; the shop says where lives are
// sold and offers no video; nothing speaks of a simulator or of Linux.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "services/ultimate_interactions.h"
#include "support.h"

using testing_support::HeadlessGame;

namespace {

using engine::DisplayObject;

// Fixture that starts the whole game headless with the web platform chosen and brings it to the
// main menu before each test, so start-up itself is part of what the tests observe through the
// recorded events.
class WebPlatform : public ::testing::Test {
 protected:
  void SetUp() override {
    game.enter();
    game.frames(150);  // the loading screen hands over to the main menu
  }
  // Walks the current scene depth first, so parents come before their children in the result. The
  // pointers are borrowed from the scene and should be used before frames run that may remove the
  // objects. With no current scene the result is empty.
  std::vector<DisplayObject*> objects(const std::function<bool(DisplayObject&)>& keep) {
    std::vector<DisplayObject*> out;
    std::function<void(engine::Group&)> walk = [&](engine::Group& g) {
      for (const auto& child : g.children()) {
        // A removed group is skipped together with everything below it, because the walk does not
        // descend into it.
        if (child->removed()) continue;
        if (keep(*child)) out.push_back(child.get());
        if (child->kind() == DisplayObject::Kind::Group) walk(static_cast<engine::Group&>(*child));
      }
    };
    if (engine::Group* scene = game.engine().scenes().currentGroup()) walk(*scene);
    return out;
  }
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (auto* o : objects([](DisplayObject& d) { return d.kind() == DisplayObject::Kind::Text; })) {
      out.push_back(static_cast<engine::Text*>(o)->text());
    }
    return out;
  }
  // Both phases are queued before a single frame runs, so the press and the lift are handled in
  // that one frame, at the same point.
  void tapAt(engine::Point p) {
    game.engine().input().push(engine::TouchPhase::Began, p.x, p.y);
    game.engine().input().push(engine::TouchPhase::Ended, p.x, p.y);
    game.frames(1);
  }

  HeadlessGame game{engine::Options{.platform = engine::Platform::Web}};
};

TEST_F(WebPlatform, StartsNoOutsideServiceAndNamesNoSimulator) {
  ASSERT_EQ(game.engine().scenes().currentName(), "mainMenu");
  std::set<std::string> asked;
  // An event without the key yields an empty string, which matches none of the service names
  // looked for below.
  for (const auto& e : game.events("service")) asked.insert(e.value("service", ""));
  for (const char* service : {"revmob", "chartboost", "vungle", "store", "push", "gamecenter", "facebook"}) {
    EXPECT_FALSE(asked.count(service)) << service << " was asked at start-up";
  }
  for (const char* type : {"error", "info"}) {
    for (const auto& e : game.events(type)) {
      const std::string message = e.value("message", "");
      EXPECT_EQ(message.find("Linux"), std::string::npos) << message;
      EXPECT_EQ(message.find("simulator"), std::string::npos) << message;
    }
  }
}

TEST_F(WebPlatform, ShopOffersNoVideoAndEachRowSaysWhereItIsSold) {
  game.engine().scenes().gotoScene("shop");
  game.frames(30);
  const std::vector<std::string> shown = texts();
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "Watch Ad for life"), 0);
  // Remove Ads, the five lives packs and the restore.
  EXPECT_EQ(std::count(shown.begin(), shown.end(), vimbrel::kInTheAppOnly), 7);

  auto rows = objects([](DisplayObject& o) {
    return o.kind() == DisplayObject::Kind::Image &&
           static_cast<engine::Image&>(o).path() == "assets/PurchaseMenu/noAds.png";
  });
  // This has to be an assertion that stops the test: the tap below reads rows[0], which an empty
  // result would not have.
  ASSERT_EQ(rows.size(), 1u);
  // The row's own origin, carried through the transforms of its parent groups, gives the stage
  // point to touch.
  tapAt(rows[0]->worldTransform().apply({0, 0}));
  const auto alerts = game.events("alert");
  ASSERT_FALSE(alerts.empty());
  EXPECT_EQ(alerts.back().value("title", ""), "Notice");
  EXPECT_EQ(alerts.back().value("message", ""), vimbrel::kNoStoreInBrowser);
  // Looks through the service events of the entire run, so a store call at start-up would fail
  // here as well as one made by the tap.
  for (const auto& e : game.events("service")) EXPECT_NE(e.value("service", ""), "store") << e.dump();
}

}  // namespace
