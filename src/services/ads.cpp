// `addAds`: Vungle's rewarded video, Chartboost's preloads and RevMob's
// full-screen advertisements.
#include "app/game.h"

#include "app/language.h"
#include "engine/alert/alert.h"
#include "engine/runtime/engine.h"
#include "engine/services/services.h"
#include "services/ad_settings.h"
#include "services/ultimate_interactions.h"

namespace vimbrel {

// A missing or non-object setting gives an empty map, and an entry whose value is no string is
// skipped without touching the others.
std::map<std::string, std::string> revMobAppIds(const engine::Config& config) {
  std::map<std::string, std::string> ids;
  const nlohmann::json& all = config.all();
  // The const json is only indexed after contains, because operator[] on a const object needs the
  // key to exist.
  if (!all.contains("revmobIds") || !all["revmobIds"].is_object()) return ids;
  for (const auto& [platform, id] : all["revmobIds"].items()) {
    if (id.is_string()) ids[platform] = id.get<std::string>();
  }
  return ids;
}

// Dispatches on kind. The two Vungle kinds return before the check of ads.boolean, so rewarded
// videos still work for a player who has removed advertisements; the Chartboost and RevMob kinds
// come after it.
void UltimateInteractions::addAds(const std::string& kind, engine::Handle<engine::Text> counterText,
                                  std::optional<bool> rewardLives,
                                  std::optional<bool> rewardHints) {
  // A browser's page has no advertising network: nothing starts, nothing shows.
  if (game_.engine.device().isWeb()) return;
  engine::Services& services = game_.engine.services();
  const engine::Config& config = game_.engine.config();
  if (kind == "vungleInt") {
    services.vungle().init(config.text("vungleAppId"),
                           [this](const nlohmann::json& e) { onVungleEvent(e); });
    return;
  }
  if (kind == "vunglePlay") {
    // Both flags must be given to replace the stored reward; with only one of them, reward keeps
    // the value of an earlier call, and playVideo grants by that.
    if (rewardLives && rewardHints) reward = {*rewardLives, *rewardHints};
    playVideo(counterText);
    return;
  }
  // The rest stop for good once advertisements have been removed.
  if (!game_.saveTable.ads.boolean) return;
  if (kind == "chartboostInt") {
    engine::Chartboost& chartboost = services.chartboost();
    chartboost.start(config.text("chartboostAppId"), config.text("chartboostAppSignature"));
    chartboost.cache("interstitial");
    chartboost.cacheMoreApps();
  } else if (kind == "revmobInt") {
    // A session of its own, besides the loading screen's for the banner.
    services.revmob().startSession(revMobAppIds(config), [this](const nlohmann::json& e) {
      // value() throws on anything but an object, so is_object comes first; a missing type becomes
      // null, which equals no string. The full-screen advertisement is prepared here because
      // createFullscreen gives kNoAd until a session exists.
      if (e.is_object() && e.value("type", nlohmann::json()) == "sessionIsStarted")
        prepareFullscreen();
    });
  } else if (kind == "cacheRevMob") {
    prepareFullscreen();
  } else if (kind == "showRevmob") {
    // Shows what prepareFullscreen stored earlier; with kNoAd still in revMobStore the call does
    // nothing.
    if (game_.revMobStore != engine::kNoAd) services.revmob().showFullscreen(game_.revMobStore);
  } else {
    game_.engine.trace().error("addAds: no advertisement of the kind \"" + kind + "\"");
  }
}

// Turns Vungle's events into state for playVideo: "cachedAdAvailable" sets vungleReady, and an
// "adStart" with isError true tells the player to wait. Other types pass without a trace.
void UltimateInteractions::onVungleEvent(const nlohmann::json& event) {
  if (!event.is_object() || !event.contains("type") || !event["type"].is_string()) {
    game_.engine.trace().error("Vungle: ignored an event without a type");
    return;
  }
  const std::string type = event["type"].get<std::string>();
  if (type == "cachedAdAvailable") {
    vungleReady = true;
  } else if (type == "adStart" && event.contains("isError")) {
    // get<bool> throws on another type, so isError is checked before it is read.
    if (!event["isError"].is_boolean()) {
      game_.engine.trace().error("Vungle: ignored an adStart whose isError is no boolean");
      return;
    }
    if (event["isError"].get<bool>()) {
      game_.engine.alerts().show(tr("Ad Not Ready!"), tr("Please check back in a minute!"), {tr("OK")});
    }
  }
}

void UltimateInteractions::playVideo(const engine::Handle<engine::Text>& counterText) {
  if (!vungleReady) {
    game_.engine.alerts().show(tr("Ad Not Ready!"), tr("Please check back in a minute!"), {tr("OK")});
    return;
  }
  game_.engine.services().vungle().showAd("interstitial", true);
  // The reward comes at once, not at the video's end.
  SaveTable& table = game_.saveTable;
  // The table is changed and saved before showGrant runs, since showGrant writes the table's
  // current numbers: with 4 hints, the counter reads 5.
  if (reward.hints) table.hints.add(1);
  if (reward.lives) table.lives.add(1);
  game_.saveTheTable();
  if (reward.hints) showGrant(CounterKind::Hints, counterText);
  if (reward.lives) showGrant(CounterKind::Lives, counterText);
}

// Brings the banner in line with the current scene, and calls RevMob only when its state has to
// change.
void UltimateInteractions::fitBanner() {
  if (game_.banner == engine::kNoAd) return;
  const std::string& scene = game_.engine.scenes().currentName();
  // From entering a level until a menu screen: restarts go through "levelRestart".
  const bool playing = scene.starts_with("stages.level") || scene == "levelRestart";
  // With playing true and bannerShown_ false, or the reverse, the banner is already right and
  // nothing is called.
  if (bannerShown_ == !playing) return;
  bannerShown_ = !playing;
  engine::RevMob& revmob = game_.engine.services().revmob();
  if (playing) {
    revmob.hideBanner(game_.banner);
  } else {
    revmob.showBanner(game_.banner);
  }
}

void UltimateInteractions::prepareFullscreen() {
  engine::RevMob& revmob = game_.engine.services().revmob();
  const engine::AdId ad = revmob.createFullscreen();
  if (ad == engine::kNoAd) return;  // no session yet: nothing was prepared
  // Kept hidden until "showRevmob" asks for it by the identifier stored below.
  revmob.hideFullscreen(ad);
  game_.revMobStore = ad;
}

}  // namespace vimbrel
