#include "screens/loading.h"

#include "app/game.h"
#include "app/language.h"
#include "app/screen_parts.h"
#include "engine/runtime/engine.h"
#include "engine/services/services.h"
#include "engine/storage/files.h"
#include "play/level_design.h"
#include "services/ad_settings.h"
#include "services/ultimate_interactions.h"

namespace vimbrel {
namespace {
constexpr double kHandOverMs = 2000;

// Game Center on Apple devices only. Every answer that carries sign-in data
// runs the achievements check again; any other answer means no sign-in.
void startGameCenter(Game& game) {
  if (!game.engine.device().isApple()) return;
  game.engine.services().gameCenter().init([&game](const nlohmann::json& event) {
    const nlohmann::json data =
        event.is_object() ? event.value("data", nlohmann::json()) : nlohmann::json();
    game.GCLoggedIn = data == true || (data.is_object() && !data.empty());
    if (game.GCLoggedIn) game.ultimateInteractions.checkAcheivements();
  });
}

// The RevMob banner, once its session has started: 360 by 50, centred on the
// content area, on the bottom edge of the actual screen (margin included).
// It stays for the rest of the run, over every screen but a level's.
void startBanner(Game& game) {
  game.engine.services().revmob().startSession(
      revMobAppIds(game.engine.config()), [&game](const nlohmann::json& event) {
        if (!event.is_object() || event.value("type", nlohmann::json()) != "sessionIsStarted") return;
        const engine::Display& display = game.engine.display();
        engine::BannerPlace place;
        place.x = 240;
        place.y = display.screenOriginY() + display.actualContentHeight() - 25;
        place.width = 360;
        place.height = 50;
        engine::RevMob& revmob = game.engine.services().revmob();
        game.banner = revmob.createBanner(place);
        game.ultimateInteractions.fitBanner();
      });
}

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
  engine::Group& group = newTitledScreen(display, tr("Loading.."));

  e.analytics().init(e.config().text("analyticsTrackingId"));

  if (copyDesignFile(group)) startHandOver();

  startGameCenter(game_);
  // A browser's page has no advertising network (and asks none for a banner).
  if (game_.saveTable.ads.boolean && !e.device().isWeb()) {
    startBanner(game_);
    game_.ultimateInteractions.addAds("vungleInt");
    game_.ultimateInteractions.addAds("chartboostInt");
    game_.ultimateInteractions.addAds("revmobInt");
  }
  game_.ultimateInteractions.addPushNotifications();
  game_.ultimateInteractions.connectStore();
  return group;
}

bool LoadingScene::copyDesignFile(engine::Group& group) {
  // Copied on every start, so a changed shipped file reaches an existing
  // installation at its next start.
  const auto& folders = game_.engine.folders();
  std::string error;
  const std::optional<std::string> shipped = engine::files::readAll(folders.resource(kDesignFileName), &error);
  // A copy that already holds the shipped bytes is that copy: writing it
  // again would only wait for the disk before the first frame.
  std::string noCopyYet;
  if (shipped && engine::files::readAll(folders.document(kDesignFileName), &noCopyYet) == shipped) return true;
  if (shipped && engine::files::writeAtomic(folders.document(kDesignFileName), *shipped, &error)) return true;
  game_.engine.trace().error("cannot copy the level designs: " + error);

  // The shipped designs are there but cannot be copied: the levels play
  // from them, as they would from the copy.
  if (shipped) {
    game_.playsShippedDesigns = true;
    game_.engine.trace().info("the levels play from the shipped level designs");
    addMessagePanel(game_.engine.display(), group, 200, 90, tr("The data folder cannot be written."),
                    tr("Playing the shipped level designs."));
    return true;
  }
  // A working copy from an earlier start still plays.
  std::string unused;
  const auto working = engine::files::readJson(folders.document(kDesignFileName), &unused);
  if (working && working->is_object()) {
    addMessagePanel(game_.engine.display(), group, 200, 90, tr("The game's level designs are missing."),
                    tr("Playing the level designs kept from before."));
    return true;
  }
  addMessagePanel(game_.engine.display(), group, 200, 90, tr("The level designs could not be copied."),
                  tr("Install the game again to restore them."));
  return false;
}

void LoadingScene::startHandOver() {
  Game& game = game_;
  game_.engine.timers().after(kHandOverMs, [&game] {
    game.engine.scenes().gotoScene("mainMenu", [&game] { game.engine.analytics().logEvent("Game loaded"); });
  });
}

}  // namespace vimbrel
