// `addPurchase`: a request to the phone's store and the listener that
// handles its transaction events.
#include <algorithm>
#include <any>
#include <memory>
#include <optional>

#include "app/game.h"
#include "services/catalogue.h"
#include "services/ultimate_interactions.h"

namespace vimbrel {
namespace {

constexpr const char* kBusy = "Loading..";

// Marks the settings screen's ads label (its user data is otherwise unused).
struct AdsLabelMark {};

bool isAdsLabel(const engine::Text& text) {
  return std::any_cast<AdsLabelMark>(&text.userData()) != nullptr;
}

// A transaction event, once its fields have been checked.
struct Transaction {
  std::string state;
  std::string productIdentifier;
  std::string errorType;
  std::string errorString;
};

// The store's event as a transaction, or why it cannot be one. Fields the
// game does not read (receipts, dates) may come too; those it reads must
// have their types, and a purchase must be of a product the game sells.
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
  if (out.state == "purchased" && !findProduct(out.productIdentifier)) {
    *why = "of a product the game does not sell: " + out.productIdentifier;
    return std::nullopt;
  }
  return out;
}

// One request: its product, where its grant is shown, its busy label. The
// store keeps it through the listeners it was given.
class PurchaseRequest final : public std::enable_shared_from_this<PurchaseRequest> {
 public:
  PurchaseRequest(Game& game, std::string productId, engine::Handle<engine::Text> counterText,
                  engine::Handle<engine::Text> label, std::string labelText)
      : game_(game),
        productId_(std::move(productId)),
        counterText_(std::move(counterText)),
        label_(std::move(label)),
        labelText_(std::move(labelText)) {}

  engine::StoreListener listener() {
    return
        [self = shared_from_this()](const nlohmann::json& event) { self->onEvent(event, false); };
  }
  void giveLabelBack() {
    if (engine::Text* label = label_.get()) label->setText(labelText_);
  }

 private:
  void onEvent(const nlohmann::json& event, bool consumeReply);
  void grant(const Transaction& t);
  void removeAds();
  void show(int count) {
    if (engine::Text* counter = counterText_.get()) counter->setText(std::to_string(count));
  }

  Game& game_;
  std::string productId_;
  engine::Handle<engine::Text> counterText_;
  engine::Handle<engine::Text> label_;
  std::string labelText_;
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
  if (productId_ != kRestore && t->state != "consumed") {
    // So that a pack can be bought again. The product consumed is the one
    // this transaction bought, which the store may deliver to a later
    // request's listener.
    auto self = shared_from_this();
    store.consumePurchase(t->productIdentifier.empty() ? productId_ : t->productIdentifier,
                          [self](const nlohmann::json& reply) { self->onEvent(reply, true); });
  }
  if (t->state == "purchased") {
    grant(*t);
  } else if (t->state == "restored") {
    if (t->productIdentifier == kRemoveAds) removeAds();
  } else if (t->state == "cancelled") {
    game_.engine.alerts().show("Sorry", "Your purchase has been cancelled, please try again!",
                               {"OK"});
    giveLabelBack();
  } else if (t->state == "failed") {
    game_.engine.alerts().show(
        "Sorry", "Your purchase has failed, please try again!" + t->errorType + t->errorString,
        {"OK"});
    giveLabelBack();
  }
  store.finishTransaction(transaction);
}

void PurchaseRequest::grant(const Transaction& t) {
  const Product& product = *findProduct(t.productIdentifier);  // readTransaction checked it
  SaveTable& table = game_.saveTable;
  switch (product.kind) {
    case ProductKind::Lives:
      table.lives.number += product.count;
      game_.saveTheTable();
      show(table.lives.number);
      giveLabelBack();
      break;
    case ProductKind::Hints:
      table.hints.number += product.count;
      game_.saveTheTable();
      show(table.hints.number);
      giveLabelBack();
      break;
    case ProductKind::RemoveAds:
      removeAds();
      break;
  }
  table.achievement("gainLives") = true;
  game_.saveTheTable();
  game_.ultimateInteractions.checkAcheivements();
}

void PurchaseRequest::removeAds() {
  game_.saveTable.ads.boolean = false;
  game_.saveTheTable();
  if (engine::Text* counter = counterText_.get(); counter && isAdsLabel(*counter))
    counter->setText("Purchased");
  giveLabelBack();
}

}  // namespace

void UltimateInteractions::markAdsLabel(engine::Text& label) {
  label.userData() = AdsLabelMark{};
}

std::string UltimateInteractions::ownTextOf(const engine::Handle<engine::Text>& label) {
  std::erase_if(labelTexts_, [](const auto& entry) { return !entry.first.alive(); });
  engine::Text* text = label.get();
  if (!text) return {};
  auto it = std::find_if(labelTexts_.begin(), labelTexts_.end(),
                         [&](const auto& entry) { return entry.first == label; });
  // A second touch while a row reads "Loading.." must not take "Loading.."
  // for the row's own text, or the row would never read its label again.
  if (text->text() == kBusy) return it != labelTexts_.end() ? it->second : text->text();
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
  if (engine::Text* busy = label.get()) busy->setText(kBusy);
  auto request = std::make_shared<PurchaseRequest>(game_, productId, std::move(counterText),
                                                   std::move(label), std::move(labelText));
  const std::string platform = game_.engine.device().platformName();
  engine::Store& store = game_.engine.services().store();
  // Every request connects again, with its own listener.
  if (platform == "Android") {
    store.init("google", request->listener());
    // Google's billing has no restore here: buying the remove-ads product
    // again gives it back.
    store.purchase(productId == kRestore ? std::string(kRemoveAds) : productId);
  } else if (platform == "iPhone OS") {
    store.init("apple", request->listener());
    if (productId == kRestore) {
      store.restore();
    } else {
      store.purchase(productId);
    }
  } else {
    game_.engine.alerts().show("Notice", "In-app purchases are not supported in the simulator.",
                               {"OK"});
    request->giveLabelBack();
  }
}

}  // namespace vimbrel
