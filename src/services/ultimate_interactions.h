// The module `ultimateInteractions`: purchases from the phone's store, the
// advertisements, the Game Center achievements, the Facebook share and the
// push notifications. What it asks of the outside services is answered
// later, between frames; a grant is saved before it is shown; an answer that
// does not have the fields and types it expects is ignored with a diagnostic.
// Depends on: the game (saveTable, the globals), engine services, alerts.
#pragma once

#include <nlohmann/json.hpp>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/language.h"
#include "engine/display/display_object.h"

namespace vimbrel {

class Game;
class PurchaseDesk;

/// What a counter text counts. A grant writes only a count of its own kind
/// into a counter text; the settings screen's ads label reads "Purchased"
/// once the advertisements are removed.
enum class CounterKind { Lives, Hints, AdsLabel };

/// A browser's page has no store: what it says when a purchase or a restore
/// is asked for, and what its purchase rows read instead of a product's name.
inline constexpr const char* kNoStoreInBrowser =
    N_("The game in the browser has no shop: lives and Remove Ads are sold in the Vimbrel app "
       "for iPhone and Android.");
inline constexpr const char* kInTheAppOnly = N_("In the app");

class UltimateInteractions final {
 public:
  explicit UltimateInteractions(Game& game) : game_(game) {}
  UltimateInteractions(const UltimateInteractions&) = delete;
  UltimateInteractions& operator=(const UltimateInteractions&) = delete;

  /// Buys a product of the catalogue from the phone's store, or restores
  /// earlier purchases ("restore"). A grant writes the new count into
  /// `counterText` (on the settings screen's ads label: "Purchased"); `label`
  /// reads "Loading.." until the request's answer gives it its own text back.
  void addPurchase(const std::string& productId, engine::Handle<engine::Text> counterText,
                   engine::Handle<engine::Text> label = {});
  /// Marks what a counter text counts; an unmarked text receives no count.
  static void markCounter(engine::Text& text, CounterKind kind);
  /// After a grant: the new count of `kind` into `counterText` when it counts
  /// that kind, and the lives into every lives display on screen.
  void showGrant(CounterKind kind, const engine::Handle<engine::Text>& counterText);

  /// Connects to the phone's store at start-up, so that what an earlier run
  /// left unfinished is dealt with, and asks it for the products' prices.
  void connectStore();
  /// The price of a product as the store formats it ("£0.79"); empty until
  /// the store has told it, and on a platform without a store.
  std::string priceOf(std::string_view productId) const;
  /// A row's label that names its product and, once the store has told it,
  /// its price: `name` alone, then `priced` with "{name}" and "{price}" filled in.
  void addPriceLabel(engine::Handle<engine::Text> label, std::string productId, std::string name,
                     std::string priced);
  /// The text a price label shows now; nullopt for any other text.
  std::optional<std::string> priceLabelText(const engine::Handle<engine::Text>& label) const;

  /// Starts or shows one kind of advertisement: "vungleInt", "vunglePlay"
  /// (a rewarded video: the reward goes into `counterText`; when both reward
  /// flags are given they become the current reward), "chartboostInt",
  /// "revmobInt", "cacheRevMob", "showRevmob". All but the Vungle kinds do
  /// nothing while advertisements are off.
  void addAds(const std::string& kind, engine::Handle<engine::Text> counterText = {},
              std::optional<bool> rewardLives = std::nullopt,
              std::optional<bool> rewardHints = std::nullopt);

  /// Shows the bottom banner, or hides it while a level is played: it would
  /// cover the floor band of the play field, where men stand.
  void fitBanner();

  /// Reports every earned achievement to Game Center, in the report order;
  /// only on an Apple device after a Game Center login.
  void checkAcheivements();
  /// Shares a level on Facebook: a boast, or after a failure a plea for help.
  void addSocial(int levelNumber, bool askForHelp);
  /// Starts the push service with DidReceiveRemoteNotification as its handler.
  void addPushNotifications();
  /// Grants the lives and hints that a notification's extra data names
  /// (livesx1/x3/x5, hintsx1/x3/x5 set to true), each saved at once and
  /// shown in the lives display on screen; keys the game does not know are let be.
  void DidReceiveRemoteNotification(const std::string& message,
                                    const nlohmann::json& additionalData, bool isActive);

  /// Vungle has reported a downloaded video; never cleared.
  bool vungleReady = false;
  /// The current reward of a rewarded video.
  struct Reward {
    bool lives = false;
    bool hints = false;
  } reward;

 private:
  /// The text a busy label had before any request set it to "Loading..".
  std::string ownTextOf(const engine::Handle<engine::Text>& label);
  void onVungleEvent(const nlohmann::json& event);
  void playVideo(const engine::Handle<engine::Text>& counterText);
  void prepareFullscreen();
  void onFacebookEvent(const nlohmann::json& event, int levelNumber, bool askForHelp);
  void onProductList(const nlohmann::json& event);

  struct PriceLabel {
    engine::Handle<engine::Text> label;
    std::string productId, name, priced;
  };

  Game& game_;
  std::vector<std::pair<engine::Handle<engine::Text>, std::string>> labelTexts_;
  std::vector<PriceLabel> priceLabels_;
  std::map<std::string, std::string, std::less<>> prices_;
  std::optional<bool> bannerShown_;
  // The store's one listener for the run and the requests it answers; made
  // at the first connection.
  std::shared_ptr<PurchaseDesk> purchaseDesk_;
};

}  // namespace vimbrel
