#include "app/loading.h"

#include "app/game.h"
#include "app/screen_parts.h"
#include "engine/storage/files.h"

namespace vimbrel {
namespace {
constexpr double kHandOverMs = 2000;
constexpr const char* kDesignFile = "levelDesignFile.json";
}  // namespace

LoadingScene::LoadingScene(Game& game) : game_(game) {
  // The world starts here once; every level sets its own gravity again.
  auto& physics = game_.engine.physics();
  physics.setGravity(0, 9);
  physics.setDebugDraw(false);
  physics.start();
}

engine::Group& LoadingScene::newScene() {
  auto& e = game_.engine;
  auto& display = e.display();
  engine::Group& group = display.newGroup();
  display.setBackgroundColor(kSceneBackground);
  addBackground(display, group);
  addFrameOverlay(display, group);
  addTitle(display, group, "Loading..");

  e.analytics().init(e.config().text("analyticsTrackingId"));

  if (copyDesignFile(group)) startHandOver();

  // Game Center (on Apple devices) and the RevMob banner are outside
  // services that this build does not have yet: no sign-in, no banner.
  if (game_.saveTable.ads.boolean) {
    game_.ultimateInteractions.addAds("vungleInt");
    game_.ultimateInteractions.addAds("chartboostInt");
    game_.ultimateInteractions.addAds("revmobInt");
  }
  game_.ultimateInteractions.addPushNotifications();
  return group;
}

bool LoadingScene::copyDesignFile(engine::Group& group) {
  // Copied on every start, so a changed shipped file reaches an existing
  // installation at its next start.
  const auto& folders = game_.engine.folders();
  std::string error;
  if (engine::files::copyFile(folders.resource(kDesignFile), folders.document(kDesignFile), &error)) return true;

  game_.engine.trace().error("cannot copy the level designs: " + error);
  auto& display = game_.engine.display();
  engine::Rect& panel = display.newRect(group, 240, 200, 440, 90);
  panel.setFillColor({0, 0, 0, 0.8f});
  engine::Text& first = display.newText(group, "The level designs could not be copied.", 240, 185, kFontName, 18);
  first.setFillColor(kTitleColor);
  engine::Text& second = display.newText(group, "Check that the data folder can be written.", 240, 215, kFontName, 14);
  second.setFillColor(kTitleColor);
  return false;
}

void LoadingScene::startHandOver() {
  Game& game = game_;
  game_.engine.timers().after(kHandOverMs, [&game] {
    game.engine.scenes().gotoScene("mainMenu", [&game] { game.engine.analytics().logEvent("Game loaded"); });
  });
}

}  // namespace vimbrel
