// `addPurchase`: a request to the phone's store and what handles its
// transaction events; the start-up connection that deals with what an
// earlier run left unfinished. The store is connected once a run, with one
// listener (the desk), which hands each event to the request it answers, so
// a second request never takes the first one's answers.
#include <algorithm>
#include <memory>
#include <optional>

#include "app/game.h"

#include "app/language.h"
#include "engine/alert/alert.h"
#include "engine/runtime/engine.h"
#include "engine/services/services.h"
#include "services/catalogue.h"
#include "services/ultimate_interactions.h"

namespace vimbrel {
namespace {

constexpr const char* kBusy = "Loading..";

// A transaction event, once its fields have been checked.
struct Transaction {
  std::string state;
  std::string productIdentifier;
  std::string errorType;
  std::string errorString;
};

// The store's event as a transaction, or why it cannot be one. Fields the
// game does not read (receipts, dates) may come too; those it reads must
// have their types.
std::optional<Transaction> readTransaction(const nlohmann::json& event, std::string* why) {
  if (!event.is_object() || !event.contains("transaction") || !event["transaction"].is_object()) {
    *why = "without a transaction object";
    return std::nullopt;
  }
  const nlohmann::json& t = event["transaction"];
  Transaction out;
  if (!t.contains("state") || !t["state"].is_string()) {
    *why = "without a state text";
    return std::nullopt;
  }
  out.state = t["state"].get<std::string>();
  for (auto [key, into] :
       {std::pair{"productIdentifier", &out.productIdentifier},
        std::pair{"errorType", &out.errorType}, std::pair{"errorString", &out.errorString}}) {
    if (!t.contains(key)) continue;
    if (!t[key].is_string()) {
      *why = std::string("whose ") + key + " is no text";
      return std::nullopt;
    }
    *into = t[key].get<std::string>();
  }
  if ((out.state == "purchased" || out.state == "restored") && out.productIdentifier.empty()) {
    *why = "\"" + out.state + "\" without a product";
    return std::nullopt;
  }
  return out;
}

// The store of the platform the game runs on: "apple", "google", or none.
std::string storeProvider(const engine::Device& device) {
  const std::string platform = device.platformName();
  if (platform == "Android") return "google";
  if (platform == "iPhone OS") return "apple";
  return {};
}

// One request: its product, where its grant is shown, its busy label. The
// store keeps it through the listeners it was given. The start-up
// connection is a request for no product, with nothing on screen.
class PurchaseRequest final : public std::enable_shared_from_this<PurchaseRequest> {
 public:
  PurchaseRequest(Game& game, std::string productId, engine::Handle<engine::Text> counterText,
                  engine::Handle<engine::Text> label, std::string labelText)
      : game_(game),
        productId_(std::move(productId)),
        counterText_(std::move(counterText)),
        label_(std::move(label)),
        labelText_(std::move(labelText)) {}

  void onEvent(const nlohmann::json& event) { onEvent(event, false); }
  const std::string& productId() const { return productId_; }
  void giveLabelBack() {
    engine::Text* label = label_.get();
    if (!label) return;
    // A row's price may have come from the store while it read "Loading..".
    label->setText(game_.ultimateInteractions.priceLabelText(label_).value_or(labelText_));
  }

 private:
  void onEvent(const nlohmann::json& event, bool consumeReply);
  void onPurchased(const Transaction& t);
  void onRestoreCompleted();
  void removeAds();
  void consume(const std::string& productId);

  Game& game_;
  std::string productId_;
  engine::Handle<engine::Text> counterText_;
  engine::Handle<engine::Text> label_;
  std::string labelText_;
  bool restoredSomething_ = false;
};

void PurchaseRequest::onEvent(const nlohmann::json& event, bool consumeReply) {
  auto& trace = game_.engine.trace();
  std::string why;
  const std::optional<Transaction> t = readTransaction(event, &why);
  if (!t) {
    // Nothing is granted, consumed or finished for what cannot be read.
    trace.error("store: ignored a transaction " + why);
    return;
  }
  engine::Store& store = game_.engine.services().store();
  const nlohmann::json& transaction = event["transaction"];
  if (consumeReply) {
    // The answer to a consumption only confirms it: it never asks for
    // another one, grants nothing and shows nothing.
    if (t->state != "consumed")
      trace.info("store: the consumption of " + t->productIdentifier + " answered " + t->state);
    store.finishTransaction(transaction);
    return;
  }
  if (t->state == "restoreCompleted") {
    onRestoreCompleted();
    return;  // no transaction to finish: the restore itself has ended
  }
  auto& alerts = game_.engine.alerts();
  if (t->state == "purchased") {
    onPurchased(*t);
  } else if (t->state == "restored") {
    if (t->productIdentifier == kRemoveAds) {
      restoredSomething_ = true;
      removeAds();
    }
  } else if (t->state == "cancelled") {
    alerts.show(tr("Sorry"), tr("Your purchase has been cancelled, please try again!"), {tr("OK")});
    giveLabelBack();
  } else if (t->state == "failed" && t->errorType == "itemAlreadyOwned" &&
             t->productIdentifier == kRemoveAds) {
    // Google sells nothing twice: the account owns the removal already.
    removeAds();
  } else if (t->state == "failed") {
    alerts.show(tr("Sorry"), tr("Your purchase has failed, please try again!") + t->errorType + t->errorString,
                {tr("OK")});
    giveLabelBack();
  }
  store.finishTransaction(transaction);
}

void PurchaseRequest::onPurchased(const Transaction& t) {
  // The grant keys on what the store delivered, which may be another
  // request's product, or one of an earlier run.
  const Product* product = findProduct(t.productIdentifier);
  if (!product) {
    // Finished all the same: left open, the store would deliver it at every start.
    game_.engine.trace().error("store: a purchase of a product the game does not sell: " +
                               t.productIdentifier);
    game_.engine.alerts().show(
        tr("Notice"),
        fill(tr("The store delivered a purchase that this game does not sell ({product}). It has been closed."),
             {{"product", t.productIdentifier}}),
        {tr("OK")});
    giveLabelBack();
    return;
  }
  SaveTable& table = game_.saveTable;
  switch (product->kind) {
    case ProductKind::Lives:
    case ProductKind::Hints: {
      const bool lives = product->kind == ProductKind::Lives;
      (lives ? table.lives : table.hints).add(product->count);
      game_.saveTheTable();
      game_.ultimateInteractions.showGrant(lives ? CounterKind::Lives : CounterKind::Hints,
                                           counterText_);
      giveLabelBack();
      break;
    }
    case ProductKind::RemoveAds:
      removeAds();
      break;
  }
  table.achievement("gainLives") = true;
  game_.saveTheTable();
  game_.ultimateInteractions.checkAcheivements();
  // So that a pack can be bought again; never the removal of advertisements,
  // which would be lost with it.
  if (isConsumable(*product)) consume(std::string(product->id));
}

void PurchaseRequest::onRestoreCompleted() {
  if (productId_ != kRestore) return;
  if (!restoredSomething_)
    game_.engine.alerts().show(tr("Notice"), tr("There were no purchases to restore."), {tr("OK")});
  giveLabelBack();
}

void PurchaseRequest::consume(const std::string& productId) {
  auto self = shared_from_this();
  game_.engine.services().store().consumePurchase(
      productId, [self](const nlohmann::json& reply) { self->onEvent(reply, true); });
}

void PurchaseRequest::removeAds() {
  game_.saveTable.ads.boolean = false;
  game_.saveTheTable();
  game_.ultimateInteractions.showGrant(CounterKind::AdsLabel, counterText_);
  giveLabelBack();
}

// What a store event names, for routing only: the request itself reads the
// event again, and says what it cannot use.
std::pair<std::string, std::string> stateAndProduct(const nlohmann::json& event) {
  if (!event.is_object() || !event.contains("transaction") || !event["transaction"].is_object())
    return {};
  const nlohmann::json& t = event["transaction"];
  auto text = [&t](const char* key) {
    return t.contains(key) && t[key].is_string() ? t[key].get<std::string>() : std::string();
  };
  return {text("state"), text("productIdentifier")};
}

}  // namespace

// The store's one listener for the run. Open requests wait for their answer
// in the order they were made: a restore for the restored transactions and
// its end; a purchase for the answer about its product, else (a store that
// answered with another product) the oldest purchase. What no open request
// asked for (an earlier run's unfinished purchase) goes to the start-up
// connection's request, which shows nothing.
class PurchaseDesk final : public std::enable_shared_from_this<PurchaseDesk> {
 public:
  explicit PurchaseDesk(Game& game)
      : game_(game),
        unasked_(std::make_shared<PurchaseRequest>(game, "", engine::Handle<engine::Text>(),
                                                   engine::Handle<engine::Text>(), "")) {}

  /// Connects to the store the first time only.
  void connect(const std::string& provider) {
    if (connected_) return;
    connected_ = true;
    std::weak_ptr<PurchaseDesk> desk = weak_from_this();
    game_.engine.services().store().init(provider, [desk](const nlohmann::json& event) {
      if (auto self = desk.lock()) self->route(event);
    });
  }

  void open(std::shared_ptr<PurchaseRequest> request) { open_.push_back(std::move(request)); }

 private:
  void route(const nlohmann::json& event) {
    const auto [state, product] = stateAndProduct(event);
    const bool restoring = state == "restored" || state == "restoreCompleted";
    const bool answering = state == "purchased" || state == "cancelled" || state == "failed";
    auto first = [this](auto matches) { return std::find_if(open_.begin(), open_.end(), matches); };
    auto it = open_.end();
    if (restoring) {
      it = first([](const auto& r) { return r->productId() == kRestore; });
    } else if (answering) {
      // Named, not captured as a binding: the web build's compiler cannot capture one.
      const std::string& answered = product;
      it = first([&answered](const auto& r) { return r->productId() == answered; });
      if (it == open_.end()) it = first([](const auto& r) { return r->productId() != kRestore; });
    }
    if (it == open_.end()) {
      unasked_->onEvent(event);
      return;
    }
    // Its answer closes a request: a purchase's first, a restore's end.
    const std::shared_ptr<PurchaseRequest> request = *it;
    if (answering || state == "restoreCompleted") open_.erase(it);
    request->onEvent(event);
  }

  Game& game_;
  bool connected_ = false;
  std::shared_ptr<PurchaseRequest> unasked_;
  std::vector<std::shared_ptr<PurchaseRequest>> open_;
};

std::string UltimateInteractions::ownTextOf(const engine::Handle<engine::Text>& label) {
  std::erase_if(labelTexts_, [](const auto& entry) { return !entry.first.alive(); });
  engine::Text* text = label.get();
  if (!text) return {};
  auto it = std::find_if(labelTexts_.begin(), labelTexts_.end(),
                         [&](const auto& entry) { return entry.first == label; });
  // A second touch while a row reads "Loading.." must not take "Loading.."
  // for the row's own text, or the row would never read its label again.
  if (text->text() == tr(kBusy)) return it != labelTexts_.end() ? it->second : text->text();
  if (it != labelTexts_.end()) {
    it->second = text->text();
  } else {
    labelTexts_.emplace_back(label, text->text());
  }
  return text->text();
}

void UltimateInteractions::addPurchase(const std::string& productId,
                                       engine::Handle<engine::Text> counterText,
                                       engine::Handle<engine::Text> label) {
  std::string labelText = ownTextOf(label);
  if (engine::Text* busy = label.get()) busy->setText(tr(kBusy));
  auto request = std::make_shared<PurchaseRequest>(game_, productId, std::move(counterText),
                                                   std::move(label), std::move(labelText));
  const std::string provider = storeProvider(game_.engine.device());
  if (provider.empty()) {
    game_.engine.alerts().show(tr("Notice"), game_.engine.device().isWeb() ? tr(kNoStoreInBrowser)
                                                                           : tr("In-app purchases are not supported in the simulator."),
                               {tr("OK")});
    request->giveLabelBack();
    return;
  }
  if (!purchaseDesk_) purchaseDesk_ = std::make_shared<PurchaseDesk>(game_);
  purchaseDesk_->connect(provider);
  purchaseDesk_->open(request);
  engine::Store& store = game_.engine.services().store();
  if (productId == kRestore) {
    // Both stores give back what the account owns; buying the removal again
    // to restore it would charge a player who owns nothing yet.
    store.restore();
  } else {
    store.purchase(productId);
  }
}

void UltimateInteractions::connectStore() {
  const std::string provider = storeProvider(game_.engine.device());
  if (provider.empty()) return;
  if (!purchaseDesk_) purchaseDesk_ = std::make_shared<PurchaseDesk>(game_);
  purchaseDesk_->connect(provider);
  engine::Store& store = game_.engine.services().store();
  std::vector<std::string> ids;
  for (const Product& p : allProducts()) ids.emplace_back(p.id);
  store.loadProducts(ids, [this](const nlohmann::json& event) { onProductList(event); });
}

}  // namespace vimbrel
