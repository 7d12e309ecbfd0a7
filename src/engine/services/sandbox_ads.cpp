// The sandbox advertising networks. Vungle has a video once one has been
// "downloaded" (a command, or a few seconds after the start when the player
// is asked), and shows each downloaded video once. Chartboost only records
// what it is asked. RevMob starts its sessions with the identifier of the
// device's platform, draws its banner over every scene, and shows a hidden
// full-screen advertisement at most once.
#include "engine/device/device.h"
#include "engine/display/display.h"
#include "engine/services/sandbox.h"
#include "engine/time/timers.h"
#include "engine/trace/trace.h"

namespace engine {
namespace {

// How long a video takes to download when the player is asked (a window).
constexpr double kVideoDownloadMs = 3000;

}  // namespace

// Vungle

void SandboxVungle::init(const std::string& appId, AdListener listener) {
  hub_.request("vungle", "init");
  if (appId.empty()) {
    hub_.note("Vungle: no application identifier; the network does not start");
    return;
  }
  started_ = true;
  listener_ = std::move(listener);
  if (hub_.askPlayer) cacheLater();
}

void SandboxVungle::showAd(const std::string& adType, bool animated) {
  hub_.request("vungle", "showAd", {{"adType", adType}, {"isAnimated", animated}});
  if (!started_) {
    hub_.note("Vungle: not started; nothing is shown");
    return;
  }
  if (!cached_ || playing_) {
    send("adStart", {{"isError", true}});
    return;
  }
  cached_ = false;
  playing_ = true;
  send("adStart", {{"isError", false}});
  if (hub_.askPlayer) {
    hub_.alerts.show("Sandbox video", "A Vungle video plays here.", {"Close"},
                     [this](int) { closeVideo(); });
  }
}

bool SandboxVungle::command(const Words& args) {
  const std::string& what = args.at(0);
  if (what == "cached") {
    if (!started_) {
      hub_.note("video cached: Vungle was not started, so it downloads nothing");
      return true;
    }
    cacheOne();
    return true;
  }
  if (what == "close") return closeVideo() || hub_.refuse("video close: no video is playing");
  return hub_.refuse("video " + what + ": a video is \"cached\" or \"close\"d");
}

void SandboxVungle::cacheOne() {
  cached_ = true;
  send("cachedAdAvailable");
}

bool SandboxVungle::closeVideo() {
  if (!playing_) return false;
  playing_ = false;
  send("adView");
  send("adEnd");
  if (hub_.askPlayer) cacheLater();
  return true;
}

void SandboxVungle::cacheLater() {
  hub_.timers.after(
      kVideoDownloadMs,
      [this] {
        if (!cached_) cacheOne();
      },
      Lifetime::Run);
}

void SandboxVungle::send(std::string_view type, nlohmann::json fields) {
  nlohmann::json event = fields;
  event["type"] = type;
  hub_.answer("vungle", type, std::move(fields), [this, event = std::move(event)] {
    if (listener_) listener_(event);
  });
}

// Chartboost

void SandboxChartboost::start(const std::string& appId, const std::string& appSignature) {
  hub_.request("chartboost", "start");
  started_ = !appId.empty() && !appSignature.empty();
  if (!started_)
    hub_.note("Chartboost: no application identifier or signature; the network does not start");
}

void SandboxChartboost::cache(const std::string& location) {
  hub_.request("chartboost", "cache", {{"location", location}});
  if (!started_) hub_.note("Chartboost: not started; nothing is cached");
}

void SandboxChartboost::cacheMoreApps() {
  hub_.request("chartboost", "cacheMoreApps");
  if (!started_) hub_.note("Chartboost: not started; nothing is cached");
}

// RevMob

void SandboxRevMob::startSession(const std::map<std::string, std::string>& appIdsByPlatform,
                                 AdListener listener) {
  hub_.request("revmob", "startSession");
  const std::string platform = hub_.device.platformName();
  const auto id = appIdsByPlatform.find(platform);
  if (id == appIdsByPlatform.end() || id->second.empty()) {
    if (!notedNoIdentifier_) {
      hub_.note("RevMob: no application identifier for " + platform + "; the session does not start");
    }
    notedNoIdentifier_ = true;
    return;
  }
  hub_.answer("revmob", "sessionIsStarted", nlohmann::json::object(),
              [this, listener = std::move(listener)] {
                started_ = true;
                if (listener) listener({{"type", "sessionIsStarted"}});
              });
}

AdId SandboxRevMob::createBanner(const BannerPlace& place) {
  const AdId id = started_ ? nextId_++ : kNoAd;
  hub_.request("revmob", "createBanner",
               {{"x", place.x},
                {"y", place.y},
                {"width", place.width},
                {"height", place.height},
                {"banner", id}});
  if (id == kNoAd) return kNoAd;
  // On a phone the banner is the network's own view over the game's; here it
  // is a group on the stage, outside every scene, so no scene change takes it.
  Display& display = hub_.display;
  const Theme& theme = display.theme();
  Group& banner = display.newGroup();
  banner.setPosition(place.x, place.y);
  Rect& face = display.newRect(banner, 0, 0, place.width, place.height);
  // The theme turned over: its panel colour on its ink.
  face.setFillColor(theme.ink);
  face.setStroke(theme.panel, 2);
  Text& label = display.newText(banner, "Advertisement (RevMob sandbox)", 0, 0, theme.font, 14);
  label.setFillColor(theme.panel);
  // A banner takes the touches on it, as a phone's does.
  face.addTouchListener([](const TouchEvent&) { return true; });
  banner.setVisible(false);
  banners_[id] = banner.groupHandle();
  return id;
}

void SandboxRevMob::showBanner(AdId banner) {
  hub_.request("revmob", "showBanner", {{"banner", banner}});
  auto it = banners_.find(banner);
  if (it == banners_.end()) return;
  if (Group* group = it->second.get()) group->setVisible(true);
}

void SandboxRevMob::hideBanner(AdId banner) {
  hub_.request("revmob", "hideBanner", {{"banner", banner}});
  auto it = banners_.find(banner);
  if (it == banners_.end()) return;
  if (Group* group = it->second.get()) group->setVisible(false);
}

AdId SandboxRevMob::createFullscreen() {
  const AdId id = started_ ? nextId_++ : kNoAd;
  hub_.request("revmob", "createFullscreen", {{"ad", id}});
  if (id == kNoAd) return kNoAd;
  fullscreens_[id] = {};
  // Once loaded it shows itself, unless it was hidden in the meantime.
  hub_.answer("revmob", "fullscreenLoaded", {{"ad", id}}, [this, id] {
    if (!fullscreens_[id].hidden) show(id);
  });
  return id;
}

void SandboxRevMob::hideFullscreen(AdId ad) {
  hub_.request("revmob", "hideFullscreen", {{"ad", ad}});
  if (auto it = fullscreens_.find(ad); it != fullscreens_.end()) it->second.hidden = true;
}

void SandboxRevMob::showFullscreen(AdId ad) {
  hub_.request("revmob", "showFullscreen", {{"ad", ad}});
  show(ad);
}

void SandboxRevMob::show(AdId ad) {
  auto it = fullscreens_.find(ad);
  if (it == fullscreens_.end() || it->second.shown) {
    hub_.note("RevMob: no such full-screen advertisement to show, or shown already");
    return;
  }
  it->second.shown = true;
  hub_.trace.write("service", {{"service", "revmob"}, {"shown", "fullscreen"}, {"ad", ad}});
  if (hub_.askPlayer)
    hub_.alerts.show("Sandbox advertisement", "A RevMob full-screen advertisement.", {"Close"});
}

void SandboxRevMob::keepOnTop() {
  for (auto& [id, banner] : banners_) {
    if (Group* group = banner.get()) group->toFront();
  }
}

}  // namespace engine
