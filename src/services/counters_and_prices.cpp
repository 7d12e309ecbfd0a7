// What the grants write on screen (the counter texts and the lives
// displays), and the store's prices in the rows' labels.
#include <any>

#include "app/game.h"

#include "app/language.h"
#include "engine/runtime/engine.h"
#include "services/ultimate_interactions.h"

namespace vimbrel {
namespace {

// Must stay the same text as the one addPurchase writes into a label, because onProductList
// recognises a busy row by comparing with it.
constexpr const char* kBusy = "Loading..";

// The pointer form of any_cast gives null for empty or differently typed user data instead of
// throwing, so an unmarked text simply has no kind.
std::optional<CounterKind> kindOf(const engine::Text& text) {
  // A counter text's user data is otherwise unused.
  if (const auto* kind = std::any_cast<CounterKind>(&text.userData())) return *kind;
  return std::nullopt;
}

}  // namespace

// The mark is what lets showGrant tell whether a counter text belongs to the grant.
void UltimateInteractions::markCounter(engine::Text& text, CounterKind kind) {
  text.userData() = kind;
}

// Writes the new total, not the amount granted, so callers must change the save table first. An
// empty or dead handle is passed over.
void UltimateInteractions::showGrant(CounterKind kind,
                                     const engine::Handle<engine::Text>& counterText) {
  const SaveTable& table = game_.saveTable;
  auto textFor = [&table](CounterKind k) {
    switch (k) {
      case CounterKind::Lives:
        return std::to_string(table.lives.number);
      case CounterKind::Hints:
        return std::to_string(table.hints.number);
      case CounterKind::AdsLabel:
        return tr("Purchased");
    }
    return std::string();
  };
  // A counter of another kind is left alone: a purchase of hints made beside a lives counter must
  // not write the hints total into it.
  if (engine::Text* counter = counterText.get(); counter && kindOf(*counter) == kind)
    counter->setText(textFor(kind));
  // The lives display on screen, whoever asked for the grant.
  if (kind == CounterKind::Lives) {
    if (engine::Text* lives = game_.livesText.get()) lives->setText(textFor(kind));
  }
}

// An empty string means that no price is known yet; priceLabelText then falls back to the plain
// name.
std::string UltimateInteractions::priceOf(std::string_view productId) const {
  const auto it = prices_.find(productId);
  return it == prices_.end() ? std::string() : it->second;
}

// Registers a row's label and writes its text at once, with the price if the product list has
// already arrived. Entries of destroyed labels are dropped first, so the list does not grow with
// every menu opened.
void UltimateInteractions::addPriceLabel(engine::Handle<engine::Text> label, std::string productId,
                                         std::string name, std::string priced) {
  std::erase_if(priceLabels_, [](const PriceLabel& p) { return !p.label.alive(); });
  priceLabels_.push_back({std::move(label), std::move(productId), std::move(name), std::move(priced)});
  // The entry has just been added, so priceLabelText finds one for this label and the optional
  // holds a value.
  if (engine::Text* text = priceLabels_.back().label.get())
    text->setText(*priceLabelText(priceLabels_.back().label));
}

// Gives nullopt for a label that was never registered as a row; a purchase request then puts back
// the text it remembered. With name "5 Lives", a priced text of "{name}: {price}" and the price
// "$1", the result is "5 Lives: $1"; without a price it is "5 Lives".
std::optional<std::string> UltimateInteractions::priceLabelText(
    const engine::Handle<engine::Text>& label) const {
  for (const PriceLabel& p : priceLabels_) {
    if (p.label != label) continue;
    const std::string price = priceOf(p.productId);
    return price.empty() ? p.name : fill(p.priced, {{"name", p.name}, {"price", price}});
  }
  return std::nullopt;
}

// Stores the prices first and rewrites the registered labels afterwards, so each row sees the
// whole list. One unreadable product is skipped and the rest still count.
void UltimateInteractions::onProductList(const nlohmann::json& event) {
  auto& trace = game_.engine.trace();
  if (!event.is_object() || !event.contains("products") || !event["products"].is_array()) {
    trace.error("store: ignored a product list without its products");
    return;
  }
  for (const auto& product : event["products"]) {
    const bool readable = product.is_object() &&
                          product.value("productIdentifier", nlohmann::json()).is_string() &&
                          product.value("localizedPrice", nlohmann::json()).is_string();
    if (!readable) {
      trace.error("store: ignored a product without an identifier and a price text");
      continue;
    }
    const std::string price = product["localizedPrice"].get<std::string>();
    // An empty price text is not stored, so it cannot replace a price that came earlier.
    if (!price.empty()) prices_[product["productIdentifier"].get<std::string>()] = price;
  }
  if (event.contains("invalidProducts") && event["invalidProducts"].is_array() &&
      !event["invalidProducts"].empty())
    trace.info("store: products the store does not know: " + event["invalidProducts"].dump());
  // The rows already on screen show their prices now; a row that reads
  // "Loading.." gets its priced label when its request ends.
  for (const PriceLabel& p : priceLabels_) {
    // The row's menu may have closed since it was registered, in which case the handle gives null.
    engine::Text* text = p.label.get();
    if (text && text->text() != tr(kBusy)) text->setText(*priceLabelText(p.label));
  }
}

}  // namespace vimbrel
