// The in-app purchase store (the Apple App Store, Google Play in-app
// billing). Requests return at once; the store answers later, between
// frames, with transaction events:
//   {"name": "storeTransaction", "transaction": {"state": ..., "productIdentifier": ...,
//    "errorType": ..., "errorString": ...}}
// where state is "purchased", "restored", "cancelled" or "failed", and
// "consumed" in the answer to a consumption. Events come as the store sends
// them: a listener checks their fields before it trusts them.
// Depends on: nlohmann-json.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace engine {

using StoreListener = std::function<void(const nlohmann::json& event)>;

class Store {
 public:
  virtual ~Store() = default;

  /// Connects to a provider's store ("apple" or "google"). From now on its
  /// transaction events go to `listener`, which replaces the listener of any
  /// earlier init.
  virtual void init(const std::string& provider, StoreListener listener) = 0;
  /// Asks to buy one product.
  virtual void purchase(const std::string& productId) = 0;
  /// Asks for the earlier purchases back, each as a "restored" transaction;
  /// with nothing to restore no event comes.
  virtual void restore() = 0;
  /// Makes a bought product purchasable again; the answer goes to `listener`.
  /// Google answers; Apple's store has nothing to do and stays silent.
  virtual void consumePurchase(const std::string& productId, StoreListener listener) = 0;
  /// The game has dealt with this transaction (the event's "transaction").
  virtual void finishTransaction(const nlohmann::json& transaction) = 0;
};

}  // namespace engine
