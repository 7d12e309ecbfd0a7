// The in-app purchase store (the Apple App Store, Google Play in-app
// billing). Requests return at once; the store answers later, between
// frames, with transaction events:
//   {"name": "storeTransaction", "transaction": {"state": ..., "productIdentifier": ...,
//    "errorType": ..., "errorString": ...}}
// where state is "purchased", "restored", "cancelled" or "failed";
// "consumed" in the answer to a consumption; and "restoreCompleted" once a
// restore has sent every purchase it brings back (none, when there was
// nothing to restore). Events come as the store sends them: a listener
// checks their fields before it trusts them.
// Depends on: nlohmann-json.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace engine {

using StoreListener = std::function<void(const nlohmann::json& event)>;

class Store {
 public:
  virtual ~Store() = default;

  /// Connects to a provider's store ("apple" or "google"). From now on its
  /// transaction events go to `listener`, which replaces the listener of any
  /// earlier init.
  virtual void init(const std::string& provider, StoreListener listener) = 0;
  /// Asks for the details of products, answered once to `listener` with
  ///   {"name": "productList", "products": [{"productIdentifier": ..., "title": ...,
  ///    "localizedPrice": ...}], "invalidProducts": [ids the store does not know]}
  /// where "localizedPrice" is the price formatted by the store for the
  /// player's country ("£0.79"). Only after an init.
  virtual void loadProducts(const std::vector<std::string>& productIds,
                            StoreListener listener) = 0;
  /// Asks to buy one product.
  virtual void purchase(const std::string& productId) = 0;
  /// Asks for the purchases the account still owns back (the products bought
  /// once for good), each as a "restored" transaction, then "restoreCompleted".
  virtual void restore() = 0;
  /// Makes a bought product purchasable again; the answer goes to `listener`.
  /// Google answers; Apple's store has nothing to do and stays silent. A
  /// product bought once for good must never be consumed: it would be lost.
  virtual void consumePurchase(const std::string& productId, StoreListener listener) = 0;
  /// The game has dealt with this transaction (the event's "transaction");
  /// until then the store delivers it again at every init.
  virtual void finishTransaction(const nlohmann::json& transaction) = 0;
};

}  // namespace engine
