// The sandboxes behind the service interfaces, and what they share: the
// queue of answers delivered at the start of a frame, the trace of requests
// and answers, and the choice between asking the player through alerts (a
// window) and waiting for commands (scripts, tests). Used by Services only.
// Depends on: the service interfaces, trace, alerts, display, timers, device, files.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/alert/alert.h"
#include "engine/display/display_object.h"
#include "engine/services/ad_networks.h"
#include "engine/services/facebook.h"
#include "engine/services/game_center.h"
#include "engine/services/push_notifications.h"
#include "engine/services/store.h"
#include "engine/storage/json_text.h"

namespace engine {

class Device;
class Display;
class Timers;
class Trace;
struct Folders;

using Words = std::vector<std::string>;

/// What a service's answer given on a script line may hold: a payload or a
/// transaction is a few hundred bytes, and never nested deeply.
inline constexpr json_text::Limits kAnswerLimits{.maxBytes = 64 * 1024, .maxDepth = 32};

class SandboxHub final {
 public:
  SandboxHub(Trace& trace, Alerts& alerts, Display& display, Timers& timers, const Device& device,
             const Folders& folders);

  /// Records a request a service received: {"type":"service","service":..,"request":..,...}.
  void request(std::string_view service, std::string_view request,
               nlohmann::json fields = nlohmann::json::object());
  /// Queues an answer for the start of the next frame; it is recorded (with
  /// "reply" instead of "request") when it is delivered.
  void answer(std::string_view service, std::string_view reply, nlohmann::json fields,
              std::function<void()> deliver);
  /// The most answers delivered in one frame: a store that redelivers a
  /// big account's unfinished transactions spreads them over frames, and
  /// the game stays responsive (and stops on a signal) meanwhile.
  static constexpr std::size_t kMostAnswersAFrame = 32;
  /// Delivers what was queued before now, oldest first and at most
  /// kMostAnswersAFrame; the rest, and answers queued meanwhile, wait a frame.
  /// Then runs what is to run once a frame after the answers (`afterAnswers`).
  void deliverQueued();
  /// Run after every frame's answers (the store writes its account once).
  std::function<void()> afterAnswers;
  /// Answers queued and not yet delivered.
  std::size_t queued() const { return queue_.size(); }
  /// A note of what a real service would do silently: in the trace as
  /// {"type":"note","message":..}, and on the console too unless the game
  /// believes it runs on the desktop.
  void note(const std::string& message);
  /// A command that makes no sense: a diagnostic in the trace.
  bool refuse(const std::string& message);

  bool askPlayer = false;
  Trace& trace;
  Alerts& alerts;
  Display& display;
  Timers& timers;
  const Device& device;
  const Folders& folders;

 private:
  std::deque<std::function<void()>> queue_;
};

// What the sandbox store's account holds, kept in the data folder so that a
// later run finds it: the products it owns (bought for good, or bought on
// Google and not consumed yet) and the transactions the game has not
// finished, which the store delivers again at the first init of a run.
// The file is read once a run and kept in memory. What the account gains
// (a purchase, a transaction to finish) is written at once, before the game
// hears of it, so a purchase is never lost; finishing transactions is written
// once a frame (flush), so redelivering a big account costs one write a
// frame, not one a transaction.
class SandboxStoreAccount final {
 public:
  explicit SandboxStoreAccount(SandboxHub& hub) : hub_(hub) {}
  ~SandboxStoreAccount() { flush(); }
  SandboxStoreAccount(const SandboxStoreAccount&) = delete;
  SandboxStoreAccount& operator=(const SandboxStoreAccount&) = delete;
  /// Writes what changed since the last write.
  void flush();
  bool owns(const std::string& productId) const;
  std::vector<std::string> owned() const;
  void setOwned(const std::string& productId, bool owned);
  void addUnfinished(const nlohmann::json& transaction);
  /// Forgets the first unfinished transaction of this state and product.
  void finish(const nlohmann::json& transaction);
  std::vector<nlohmann::json> unfinished() const;

 private:
  const nlohmann::json& read() const;
  /// The account to change in place; changed() says it was.
  nlohmann::json& held();
  /// The account changed: written now, or at the next flush.
  void changed(bool now);

  SandboxHub& hub_;
  mutable std::optional<nlohmann::json> account_;
  bool unwritten_ = false;
};

class SandboxStore final : public Store {
 public:
  explicit SandboxStore(SandboxHub& hub) : hub_(hub), account_(hub) {}
  void init(const std::string& provider, StoreListener listener) override;
  void loadProducts(const std::vector<std::string>& productIds, StoreListener listener) override;
  void purchase(const std::string& productId) override;
  void restore() override;
  void consumePurchase(const std::string& productId, StoreListener listener) override;
  void finishTransaction(const nlohmann::json& transaction) override;
  /// "purchased [id]", "restored [ids]", "cancelled", "failed [type [text]]",
  /// "nothing", or a transaction as JSON.
  bool command(const Words& args);
  /// Writes what the frame changed of the account.
  void flushAccount() { account_.flush(); }

 private:
  struct Pending {
    std::uint64_t serial = 0;
    bool restore = false;
    std::string productId;
    AlertId alert = kNoAlert;
  };
  // A product of the store's own list (the sandbox's "sandbox-store.json").
  struct Product {
    std::string title;
    std::string localizedPrice;
    bool consumable = true;
  };
  void open(Pending pending);
  void askPlayer(Pending& pending);
  void onPlayerAnswer(std::uint64_t serial, int button);
  Pending take();
  void bought(const std::string& productId);
  void send(nlohmann::json transaction);
  void sendRestored(const std::vector<std::string>& productIds);
  void deliver(const nlohmann::json& transaction);
  const Product* product(const std::string& productId);
  bool consumable(const std::string& productId);

  SandboxHub& hub_;
  SandboxStoreAccount account_;
  std::string provider_;
  bool active_ = false;
  bool redelivered_ = false;
  StoreListener listener_;
  std::deque<Pending> pending_;
  std::uint64_t nextSerial_ = 1;
  std::optional<std::map<std::string, Product>> products_;
};

class SandboxVungle final : public Vungle {
 public:
  explicit SandboxVungle(SandboxHub& hub) : hub_(hub) {}
  void init(const std::string& appId, AdListener listener) override;
  void showAd(const std::string& adType, bool animated) override;
  /// "cached" (a video has been downloaded) or "close" (the video playing ends).
  bool command(const Words& args);

 private:
  void cacheOne();
  bool closeVideo();
  void send(std::string_view type, nlohmann::json fields = nlohmann::json::object());
  void cacheLater();

  SandboxHub& hub_;
  bool started_ = false;
  bool cached_ = false;
  bool playing_ = false;
  AdListener listener_;
};

class SandboxChartboost final : public Chartboost {
 public:
  explicit SandboxChartboost(SandboxHub& hub) : hub_(hub) {}
  void start(const std::string& appId, const std::string& appSignature) override;
  void cache(const std::string& location) override;
  void cacheMoreApps() override;

 private:
  SandboxHub& hub_;
  bool started_ = false;
};

class SandboxRevMob final : public RevMob {
 public:
  explicit SandboxRevMob(SandboxHub& hub) : hub_(hub) {}
  void startSession(const std::map<std::string, std::string>& appIdsByPlatform,
                    AdListener listener) override;
  AdId createBanner(const BannerPlace& place) override;
  void showBanner(AdId banner) override;
  void hideBanner(AdId banner) override;
  AdId createFullscreen() override;
  void hideFullscreen(AdId ad) override;
  void showFullscreen(AdId ad) override;
  void keepOnTop();

 private:
  struct Fullscreen {
    bool hidden = false;
    bool shown = false;
  };
  void show(AdId ad);

  SandboxHub& hub_;
  bool started_ = false;
  // The loading screen starts RevMob twice (the banner, the full-screen ads):
  // a missing identifier is said once a run.
  bool notedNoIdentifier_ = false;
  AdId nextId_ = 1;
  std::map<AdId, Handle<Group>> banners_;
  std::map<AdId, Fullscreen> fullscreens_;
};

class SandboxGameCenter final : public GameCenter {
 public:
  explicit SandboxGameCenter(SandboxHub& hub) : hub_(hub) {}
  void init(GameCenterListener listener) override;
  void unlockAchievement(const std::string& identifier, double percentComplete,
                         bool showsCompletionBanner) override;
  /// "login ok" or "login refused".
  bool command(const Words& args);

 private:
  void answerLogin(bool signedIn);

  SandboxHub& hub_;
  GameCenterListener listener_;
};

class SandboxFacebook final : public Facebook {
 public:
  explicit SandboxFacebook(SandboxHub& hub) : hub_(hub) {}
  void login(const std::string& appId, FacebookListener listener,
             const std::vector<std::string>& permissions) override;
  void showDialog(const std::string& action, const nlohmann::json& fields) override;
  /// "login ok", "login cancelled" or "login failed".
  bool command(const Words& args);

 private:
  void answerLogin(const std::string& phase);
  void send(nlohmann::json event);

  SandboxHub& hub_;
  FacebookListener listener_;
  bool loginWaiting_ = false;
  AlertId loginAlert_ = kNoAlert;
};

class SandboxPush final : public PushNotifications {
 public:
  explicit SandboxPush(SandboxHub& hub) : hub_(hub) {}
  void init(const std::string& appId, const std::string& googleProjectNumber,
            NotificationHandler handler) override;
  /// A notification: its extra data as JSON, or key words that each stand for "key": true.
  bool command(const Words& args);

 private:
  SandboxHub& hub_;
  NotificationHandler handler_;
};

}  // namespace engine
