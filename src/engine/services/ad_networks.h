// The advertising networks: Vungle (rewarded videos), Chartboost
// (interstitials cached, never shown by the game) and RevMob (the bottom
// banner and hidden full-screen advertisements). Their events arrive between
// frames as JSON objects with a "type": Vungle's "cachedAdAvailable",
// "adStart" (with "isError"), "adView", "adEnd"; RevMob's "sessionIsStarted".
// Depends on: nlohmann-json.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace engine {

using AdListener = std::function<void(const nlohmann::json& event)>;

/// An advertisement a network made (a banner, a full-screen ad); kNoAd for none.
using AdId = std::uint32_t;
inline constexpr AdId kNoAd = 0;

class Vungle {
 public:
  virtual ~Vungle() = default;
  /// Starts the network with the application identifier; its events go to `listener`.
  virtual void init(const std::string& appId, AdListener listener) = 0;
  /// Shows a video of this type ("interstitial"); "adStart" tells whether it could.
  virtual void showAd(const std::string& adType, bool animated) = 0;
};

class Chartboost {
 public:
  virtual ~Chartboost() = default;
  /// Starts the network with the application identifier and signature.
  virtual void start(const std::string& appId, const std::string& appSignature) = 0;
  /// Loads an advertisement for a location ("interstitial") so it can show at once.
  virtual void cache(const std::string& location) = 0;
  /// Loads the "more apps" page.
  virtual void cacheMoreApps() = 0;
};

/// Where a banner goes, in content units: its centre and size.
struct BannerPlace {
  float x = 240, y = 335, width = 360, height = 50;
};

class RevMob {
 public:
  virtual ~RevMob() = default;
  /// Starts a session with the application identifier of this device's
  /// platform, chosen from a table by platform name ("iPhone OS"). With no
  /// identifier for the platform the session never starts.
  virtual void startSession(const std::map<std::string, std::string>& appIdsByPlatform,
                            AdListener listener) = 0;
  /// A banner, not shown yet; kNoAd before a session has started.
  virtual AdId createBanner(const BannerPlace& place) = 0;
  virtual void showBanner(AdId banner) = 0;
  virtual void hideBanner(AdId banner) = 0;
  /// A full-screen advertisement, which shows itself once loaded unless it is
  /// hidden first; kNoAd before a session has started.
  virtual AdId createFullscreen() = 0;
  virtual void hideFullscreen(AdId ad) = 0;
  /// Shows a hidden full-screen advertisement; each shows at most once.
  virtual void showFullscreen(AdId ad) = 0;
};

}  // namespace engine
