// The sandbox store: the App Store on an iOS profile, Google Play on an
// Android one, neither on the desktop. Purchases and restores wait for an
// answer from the player (an alert) or a command; Google's consumption
// answers by itself. What the sandbox account owns is kept in the data folder,
// so a restore after a restart finds the purchases of earlier runs.
#include <algorithm>
#include <filesystem>

#include "engine/device/device.h"
#include "engine/runtime/trace.h"
#include "engine/services/sandbox.h"
#include "engine/storage/files.h"
#include "engine/storage/folders.h"

namespace engine {
namespace {

constexpr const char* kService = "store";
constexpr const char* kAccountFile = "sandbox-store-account.json";

std::string joined(const Words& words, std::size_t from) {
  std::string out;
  for (std::size_t i = from; i < words.size(); ++i) out += (i > from ? " " : "") + words[i];
  return out;
}

}  // namespace

void SandboxStore::init(const std::string& provider, StoreListener listener) {
  hub_.request(kService, "init", {{"provider", provider}});
  const bool here = (provider == "apple" && hub_.device.isApple()) ||
                    (provider == "google" && hub_.device.isAndroid());
  if (!here) hub_.note("the store \"" + provider + "\" is not on this device; it will not answer");
  provider_ = provider;
  active_ = here;
  listener_ = std::move(listener);
}

void SandboxStore::purchase(const std::string& productId) {
  hub_.request(kService, "purchase", {{"productIdentifier", productId}});
  if (active_) open({nextSerial_++, false, productId});
}

void SandboxStore::restore() {
  hub_.request(kService, "restore");
  if (active_) open({nextSerial_++, true, {}});
}

void SandboxStore::consumePurchase(const std::string& productId, StoreListener listener) {
  hub_.request(kService, "consumePurchase", {{"productIdentifier", productId}});
  if (!active_ || provider_ != "google")
    return;  // the App Store consumes when a purchase is finished
  const auto owned = account();
  const bool had = std::find(owned.begin(), owned.end(), productId) != owned.end();
  if (had) setOwned(productId, false);
  nlohmann::json transaction =
      had ? nlohmann::json{{"state", "consumed"}, {"productIdentifier", productId}}
          : nlohmann::json{{"state", "failed"},
                           {"productIdentifier", productId},
                           {"errorType", "itemNotOwned"},
                           {"errorString", "Item not owned"}};
  nlohmann::json fields = transaction;
  hub_.answer(kService, "storeTransaction", std::move(fields),
              [listener = std::move(listener), transaction] {
                if (listener)
                  listener({{"name", "storeTransaction"}, {"transaction", transaction}});
              });
}

void SandboxStore::finishTransaction(const nlohmann::json& transaction) {
  nlohmann::json fields = nlohmann::json::object();
  if (transaction.is_object()) {
    for (const char* key : {"state", "productIdentifier"}) {
      if (transaction.contains(key)) fields[key] = transaction[key];
    }
  }
  hub_.request(kService, "finishTransaction", std::move(fields));
}

void SandboxStore::open(Pending pending) {
  pending_.push_back(std::move(pending));
  if (hub_.askPlayer) askPlayer(pending_.back());
}

void SandboxStore::askPlayer(Pending& pending) {
  const std::string title = provider_ == "apple" ? "Sandbox App Store" : "Sandbox Google Play";
  const std::uint64_t serial = pending.serial;
  auto answer = [this, serial](int button) { onPlayerAnswer(serial, button); };
  if (pending.restore) {
    pending.alert = hub_.alerts.show(title, "Restore the purchases of the sandbox account?",
                                     {"Restore", "Nothing"}, answer);
  } else {
    pending.alert = hub_.alerts.show(title, "Buy " + pending.productId + "?",
                                     {"Buy", "Cancel", "Fail"}, answer);
  }
}

void SandboxStore::onPlayerAnswer(std::uint64_t serial, int button) {
  auto it = std::find_if(pending_.begin(), pending_.end(),
                         [serial](const Pending& p) { return p.serial == serial; });
  if (it == pending_.end()) return;
  const Pending pending = *it;
  pending_.erase(it);
  if (pending.restore) {
    if (button == 1) sendRestored(account());
  } else if (button == 1) {
    setOwned(pending.productId, true);
    send({{"state", "purchased"}, {"productIdentifier", pending.productId}});
  } else if (button == 2) {
    send({{"state", "cancelled"}, {"productIdentifier", pending.productId}});
  } else {
    send({{"state", "failed"},
          {"productIdentifier", pending.productId},
          {"errorType", "unknown"},
          {"errorString", "Cannot connect to the store"}});
  }
}

SandboxStore::Pending SandboxStore::take() {
  Pending pending = pending_.front();
  pending_.pop_front();
  if (pending.alert != kNoAlert) hub_.alerts.cancel(pending.alert);
  return pending;
}

bool SandboxStore::command(const Words& args) {
  const std::string& what = args.at(0);
  if (!what.empty() && (what[0] == '{' || what[0] == '[' || what[0] == '"')) {
    // A transaction as the store might send it, whatever it holds: the
    // answer to the oldest request, or one the store sends by itself.
    auto transaction = nlohmann::json::parse(joined(args, 0), nullptr, false);
    if (transaction.is_discarded())
      return hub_.refuse("purchase: the transaction is not JSON: " + joined(args, 0));
    if (!pending_.empty()) take();
    send(std::move(transaction));
    return true;
  }
  static const Words kWords = {"purchased", "restored", "cancelled", "failed", "nothing"};
  if (std::find(kWords.begin(), kWords.end(), what) == kWords.end()) {
    return hub_.refuse("purchase " + what +
                       ": the store answers purchased, restored, cancelled, failed, nothing or a "
                       "JSON transaction");
  }
  if (pending_.empty())
    return hub_.refuse("purchase " + what + ": no store request is waiting for an answer");
  const Pending pending = take();
  if (what == "purchased") {
    const std::string product = args.size() > 1 ? args[1] : pending.productId;
    if (product.empty())
      return hub_.refuse("purchase purchased: name the product that a restore bought");
    setOwned(product, true);
    send({{"state", "purchased"}, {"productIdentifier", product}});
  } else if (what == "restored") {
    sendRestored(args.size() > 1 ? Words(args.begin() + 1, args.end()) : account());
  } else if (what == "cancelled") {
    send({{"state", "cancelled"}, {"productIdentifier", pending.productId}});
  } else if (what == "failed") {
    send({{"state", "failed"},
          {"productIdentifier", pending.productId},
          {"errorType", args.size() > 1 ? args[1] : "unknown"},
          {"errorString", args.size() > 2 ? joined(args, 2) : "Cannot connect to the store"}});
  }
  // "nothing": the request ends without an event, as a restore with nothing to restore does.
  return true;
}

void SandboxStore::send(nlohmann::json transaction) {
  nlohmann::json fields =
      transaction.is_object() ? transaction : nlohmann::json{{"transaction", transaction}};
  // The store's listener is the one of its latest init when the event arrives.
  hub_.answer(kService, "storeTransaction", std::move(fields),
              [this, transaction = std::move(transaction)] {
                if (!active_ || !listener_) return;
                const StoreListener listener = listener_;  // the listener may init the store again
                listener({{"name", "storeTransaction"}, {"transaction", transaction}});
              });
}

void SandboxStore::sendRestored(const std::vector<std::string>& productIds) {
  for (const auto& id : productIds) send({{"state", "restored"}, {"productIdentifier", id}});
}

std::vector<std::string> SandboxStore::account() const {
  std::string error;
  const auto file = hub_.folders.document(kAccountFile);
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return {};
  auto stored = files::readJson(file, &error);
  std::vector<std::string> owned;
  if (stored && stored->is_object() && (*stored)["owned"].is_array()) {
    for (const auto& id : (*stored)["owned"]) {
      if (id.is_string()) owned.push_back(id.get<std::string>());
    }
  } else {
    hub_.note("the sandbox account could not be read (" + error + "); it owns nothing");
  }
  return owned;
}

void SandboxStore::setOwned(const std::string& productId, bool owned) {
  auto ids = account();
  const bool has = std::find(ids.begin(), ids.end(), productId) != ids.end();
  if (has == owned) return;
  if (owned) {
    ids.push_back(productId);
  } else {
    std::erase(ids, productId);
  }
  std::string error;
  if (!files::writeJson(hub_.folders.document(kAccountFile), {{"owned", ids}}, &error)) {
    hub_.note("the sandbox account could not be written: " + error);
  }
}

}  // namespace engine
