// The sandbox store: the App Store on an iOS profile, Google Play on an
// Android one, neither on the desktop. Purchases and restores wait for an
// answer from the player (an alert) or a command; product details, Google's
// consumption and Google's refusal to sell again what the account owns
// answer by themselves. The products the store sells, with their types and
// formatted prices, are its list "sandbox-store.json" in the resources.
// What the sandbox account owns, and the transactions the game has not
// finished, are kept in the data folder, so a later run finds them.
#include <algorithm>
#include <filesystem>

#include "engine/device/device.h"
#include "engine/services/sandbox.h"
#include "engine/storage/files.h"
#include "engine/storage/folders.h"
#include "engine/trace/trace.h"

namespace engine {
namespace {

constexpr const char* kService = "store";
// Holds one JSON object: "owned" is an array of product ids, "unfinished" an array of
// transactions. Either may be absent, so the readers below check for it first.
constexpr const char* kAccountFile = "sandbox-store-account.json";
constexpr const char* kProductList = "sandbox-store.json";

// Joins the words from index `from` on with single spaces; the result is empty when `from` is past
// the last word. The words {"failed", "network", "No", "signal"} from 2 give "No signal".
std::string joined(const Words& words, std::size_t from) {
  std::string out;
  for (std::size_t i = from; i < words.size(); ++i) out += (i > from ? " " : "") + words[i];
  return out;
}

}  // namespace


// The account

const nlohmann::json& SandboxStoreAccount::read() const {
  // The file is read on first use only; from then on the object in memory is the account, and the
  // file just follows it.
  if (account_) return *account_;
  // Set before the file is tried, so that a missing or unreadable file leaves an empty object and
  // is not tried again on every call.
  account_ = nlohmann::json::object();
  const auto file = hub_.folders.document(kAccountFile);
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return *account_;
  std::string error;
  auto stored = files::readJson(file, &error);
  if (!stored || !stored->is_object()) {
    hub_.note("the sandbox account could not be read (" + error + "); it owns nothing");
    return *account_;
  }
  account_ = std::move(*stored);
  return *account_;
}

// Goes through read() first, so account_ is filled before it is dereferenced. Whoever edits the
// result must call changed(), or flush() sees nothing to write.
nlohmann::json& SandboxStoreAccount::held() {
  read();
  return *account_;
}

// With `now` the file is written before returning; without it the edit stays marked until the next
// flush(), which lets several edits share one write.
void SandboxStoreAccount::changed(bool now) {
  unwritten_ = true;
  if (now) flush();
}

// Does nothing unless an edit is marked, so it is cheap to call every frame.
void SandboxStoreAccount::flush() {
  if (!unwritten_ || !account_) return;
  unwritten_ = false;
  std::string error;
  if (!files::writeJson(hub_.folders.document(kAccountFile), *account_, &error))
    hub_.note("the sandbox account could not be written: " + error);
}

// Entries that are not strings are skipped, and a missing or malformed list counts as owning
// nothing.
std::vector<std::string> SandboxStoreAccount::owned() const {
  const nlohmann::json& account = read();
  std::vector<std::string> ids;
  if (account.contains("owned") && account["owned"].is_array()) {
    for (const auto& id : account["owned"]) {
      if (id.is_string()) ids.push_back(id.get<std::string>());
    }
  }
  return ids;
}

bool SandboxStoreAccount::owns(const std::string& productId) const {
  const auto ids = owned();
  return std::find(ids.begin(), ids.end(), productId) != ids.end();
}

// Adds or removes an id only when that changes something, so the list gains no duplicates and an
// unchanged account causes no write. A real change is written at once.
void SandboxStoreAccount::setOwned(const std::string& productId, bool owned) {
  nlohmann::json& account = held();
  auto ids = this->owned();
  const bool has = std::find(ids.begin(), ids.end(), productId) != ids.end();
  if (has == owned) return;
  if (owned) {
    ids.push_back(productId);
  } else {
    // Removes every copy of the id, should the file hold it more than once.
    std::erase(ids, productId);
  }
  account["owned"] = ids;
  changed(true);
}

// Returns copies, so a caller can go through them while the account's own list changes.
std::vector<nlohmann::json> SandboxStoreAccount::unfinished() const {
  const nlohmann::json& account = read();
  std::vector<nlohmann::json> out;
  if (account.contains("unfinished") && account["unfinished"].is_array()) {
    for (const auto& t : account["unfinished"]) out.push_back(t);
  }
  return out;
}

// Equal transactions are not merged: two purchases of one consumable make two entries, and each
// needs its own finish. Written at once, so the entry is on disk before the game hears of the
// transaction.
void SandboxStoreAccount::addUnfinished(const nlohmann::json& transaction) {
  nlohmann::json& account = held();
  if (!account.contains("unfinished") || !account["unfinished"].is_array())
    account["unfinished"] = nlohmann::json::array();
  account["unfinished"].push_back(transaction);
  changed(true);
}

// Removes the first stored transaction that matches and ignores one that is not stored. If two
// equal purchases are stored, one call leaves the other in place.
void SandboxStoreAccount::finish(const nlohmann::json& transaction) {
  nlohmann::json& account = held();
  if (!account.contains("unfinished") || !account["unfinished"].is_array()) return;
  auto& list = account["unfinished"];
  // Two objects match on state and product id alone, so a transaction the game hands back with
  // other fields changed or dropped still matches. A missing field counts as null and equals
  // another missing one. Anything that is not an object must be equal as a whole.
  auto same = [&transaction](const nlohmann::json& t) {
    if (!t.is_object() || !transaction.is_object()) return t == transaction;
    return t.value("state", nlohmann::json()) == transaction.value("state", nlohmann::json()) &&
           t.value("productIdentifier", nlohmann::json()) ==
               transaction.value("productIdentifier", nlohmann::json());
  };
  const auto it = std::find_if(list.begin(), list.end(), same);
  if (it == list.end()) return;
  list.erase(it);
  changed(false);  // written with the frame's other finishes
}

// The store

void SandboxStore::init(const std::string& provider, StoreListener listener) {
  hub_.request(kService, "init", {{"provider", provider}});
  const bool here = (provider == "apple" && hub_.device.isApple()) ||
                    (provider == "google" && hub_.device.isAndroid());
  // An init for a store of another platform still replaces the provider and the listener, but
  // leaves the store inactive: later requests are recorded and get no answer.
  if (!here) hub_.note("the store \"" + provider + "\" is not on this device; it will not answer");
  provider_ = provider;
  active_ = here;
  listener_ = std::move(listener);
  if (!here || redelivered_) return;
  // What the game did not finish in an earlier run comes again, once a run.
  redelivered_ = true;
  // The list is a copy taken now, so transactions added later in this run are not part of the
  // redelivery.
  for (nlohmann::json transaction : account_.unfinished()) {
    nlohmann::json fields = transaction.is_object() ? transaction : nlohmann::json::object();
    // The mark goes only into the fields of the hub's answer; the listener gets the transaction as
    // it was stored.
    fields["again"] = true;
    hub_.answer(kService, "storeTransaction", std::move(fields),
                [this, transaction = std::move(transaction)] {
                  if (!active_ || !listener_) return;  // it stays unfinished
                  const StoreListener current = listener_;
                  current({{"name", "storeTransaction"}, {"transaction", transaction}});
                });
  }
}

// Returns null for a product that is not in the list. The list is filled once and then left alone,
// so the pointer stays good for later calls.
const SandboxStore::Product* SandboxStore::product(const std::string& productId) {
  if (!products_) {
    // Emplaced before reading, so a missing list is noted once and then stays empty.
    products_.emplace();
    std::string error;
    const auto list = files::readJson(hub_.folders.resource(kProductList), &error);
    if (!list || !list->is_object() || !(*list)["products"].is_array()) {
      hub_.note("the sandbox store has no product list (" + error +
                "); it sells anything as a consumable, without a price");
    } else {
      for (const auto& p : (*list)["products"]) {
        // An entry without a string id could not be looked up, so it is passed over and the rest
        // of the list still counts.
        if (!p.is_object() || !p.value("productIdentifier", nlohmann::json()).is_string()) continue;
        (*products_)[p["productIdentifier"].get<std::string>()] = {
            p.value("title", ""), p.value("localizedPrice", ""),
            p.value("type", "consumable") != "nonConsumable"};
      }
    }
  }
  const auto it = products_->find(productId);
  return it == products_->end() ? nullptr : &it->second;
}

bool SandboxStore::consumable(const std::string& productId) {
  const Product* p = product(productId);
  // An unlisted product counts as consumable, and so does a listed one whose type is anything but
  // "nonConsumable".
  return !p || p->consumable;
}

// Sorts the ids into known and unknown: if only "gems" is listed, asking for "gems" and "hat"
// gives one product and "hat" as invalid. The answer goes to the listener passed here, not to the
// one from init, so a later init does not redirect it.
void SandboxStore::loadProducts(const std::vector<std::string>& productIds,
                                StoreListener listener) {
  hub_.request(kService, "loadProducts", {{"productIdentifiers", productIds}});
  if (!active_) return;
  nlohmann::json products = nlohmann::json::array(), invalid = nlohmann::json::array();
  for (const auto& id : productIds) {
    if (const Product* p = product(id)) {
      products.push_back(
          {{"productIdentifier", id}, {"title", p->title}, {"localizedPrice", p->localizedPrice}});
    } else {
      invalid.push_back(id);
    }
  }
  nlohmann::json event = {
      {"name", "productList"}, {"products", products}, {"invalidProducts", invalid}};
  hub_.answer(kService, "productList", {{"products", products}, {"invalidProducts", invalid}},
              [listener = std::move(listener), event = std::move(event)] {
                if (listener) listener(event);
              });
}

void SandboxStore::purchase(const std::string& productId) {
  hub_.request(kService, "purchase", {{"productIdentifier", productId}});
  if (!active_) return;
  if (provider_ == "google" && account_.owns(productId)) {
    // Google sells nothing twice that the account still owns, and says so at once.
    send({{"state", "failed"},
          {"productIdentifier", productId},
          {"errorType", "itemAlreadyOwned"},
          {"errorString", "Item already owned"}});
    return;
  }
  // The serial identifies this request for as long as it waits, even when the same product is
  // requested twice.
  open({nextSerial_++, false, productId});
}

void SandboxStore::restore() {
  hub_.request(kService, "restore");
  if (active_) open({nextSerial_++, true, {}});
}

// Ownership ends here, before the answer is delivered, so a second consumption right after the
// first gets "itemNotOwned". The answer does not pass through send(): it goes to this call's
// listener and is never stored as unfinished.
void SandboxStore::consumePurchase(const std::string& productId, StoreListener listener) {
  hub_.request(kService, "consumePurchase", {{"productIdentifier", productId}});
  if (!active_ || provider_ != "google")
    return;  // the App Store consumes when a purchase is finished
  const bool had = account_.owns(productId);
  if (had) account_.setOwned(productId, false);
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
    // Only these two fields go into the recorded request; the account below gets the whole
    // transaction to match.
    for (const char* key : {"state", "productIdentifier"}) {
      if (transaction.contains(key)) fields[key] = transaction[key];
    }
  }
  hub_.request(kService, "finishTransaction", std::move(fields));
  account_.finish(transaction);
}

// Requests queue at the back and commands answer from the front. With no player to ask, the
// request just waits in the queue.
void SandboxStore::open(Pending pending) {
  pending_.push_back(std::move(pending));
  if (hub_.askPlayer) askPlayer(pending_.back());
}

void SandboxStore::askPlayer(Pending& pending) {
  const std::string title = provider_ == "apple" ? "Sandbox App Store" : "Sandbox Google Play";
  const std::uint64_t serial = pending.serial;
  // Captures the serial and not the Pending, because the queue may have changed by the time a
  // button is pressed.
  auto answer = [this, serial](int button) { onPlayerAnswer(serial, button); };
  if (pending.restore) {
    // The alert's id is kept in the request so that take() can close the alert when a command
    // answers first.
    pending.alert = hub_.alerts.show(title, "Restore the purchases of the sandbox account?",
                                     {"Restore", "Nothing"}, answer);
  } else {
    const Product* p = product(pending.productId);
    const std::string price = p && !p->localizedPrice.empty() ? " for " + p->localizedPrice : "";
    pending.alert = hub_.alerts.show(title, "Buy " + pending.productId + price + "?",
                                     {"Buy", "Cancel", "Fail"}, answer);
  }
}

// Buttons count from 1 in the order askPlayer lists them: for a purchase 1 buys, 2 cancels and
// anything else fails; for a restore anything but 1 restores nothing.
void SandboxStore::onPlayerAnswer(std::uint64_t serial, int button) {
  auto it = std::find_if(pending_.begin(), pending_.end(),
                         [serial](const Pending& p) { return p.serial == serial; });
  // The request may be gone already, answered by a command.
  if (it == pending_.end()) return;
  // Copied before the erase, which ends the life of the queued one.
  const Pending pending = *it;
  pending_.erase(it);
  if (pending.restore) {
    sendRestored(button == 1 ? account_.owned() : Words{});
  } else if (button == 1) {
    bought(pending.productId);
  } else if (button == 2) {
    send({{"state", "cancelled"}, {"productIdentifier", pending.productId}});
  } else {
    send({{"state", "failed"},
          {"productIdentifier", pending.productId},
          {"errorType", "unknown"},
          {"errorString", "Cannot connect to the store"}});
  }
}

// Removes the oldest request and closes its alert, if it has one. The queue must not be empty;
// both callers check that first.
SandboxStore::Pending SandboxStore::take() {
  Pending pending = pending_.front();
  pending_.pop_front();
  if (pending.alert != kNoAlert) hub_.alerts.cancel(pending.alert);
  return pending;
}

// Returns true when the command was carried out and refuses it otherwise. The first word must
// exist. A first character of {, [ or " marks JSON; anything else must be one of the fixed words.
bool SandboxStore::command(const Words& args) {
  const std::string& what = args.at(0);
  if (!what.empty() && (what[0] == '{' || what[0] == '[' || what[0] == '"')) {
    // A transaction as the store might send it, whatever it holds: the
    // answer to the oldest request, or one the store sends by itself.
    std::string problem;
    auto transaction = json_text::parse(joined(args, 0), kAnswerLimits, &problem);
    if (!transaction) return hub_.refuse("purchase: the transaction " + problem);
    // The oldest request counts as answered whatever product the transaction names; with no
    // request waiting, the transaction is simply sent.
    if (!pending_.empty()) take();
    send(std::move(*transaction));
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
    // A product named in the command wins over the requested one. A restore carries no product id,
    // so there it has to be named.
    const std::string product = args.size() > 1 ? args[1] : pending.productId;
    if (product.empty())
      return hub_.refuse("purchase purchased: name the product that a restore bought");
    bought(product);
  } else if (what == "restored") {
    // Any words after "restored" are the ids to bring back; without them it is everything the
    // account owns.
    sendRestored(args.size() > 1 ? Words(args.begin() + 1, args.end()) : account_.owned());
  } else if (what == "cancelled") {
    send({{"state", "cancelled"}, {"productIdentifier", pending.productId}});
  } else if (what == "failed") {
    // The second word is the error type and the rest its message, each with a default.
    send({{"state", "failed"},
          {"productIdentifier", pending.productId},
          {"errorType", args.size() > 1 ? args[1] : "unknown"},
          {"errorString", args.size() > 2 ? joined(args, 2) : "Cannot connect to the store"}});
  } else if (pending.restore) {
    sendRestored({});  // "nothing": a restore with nothing to restore still completes
  }
  // "nothing" for a purchase: the request ends without an event.
  return true;
}

void SandboxStore::bought(const std::string& productId) {
  // Apple gives a product bought for good again without a charge; Google
  // has refused that purchase already. A Google product stays owned until
  // it is consumed; an Apple consumable is used up once bought.
  const bool keptForGood = !consumable(productId);
  // Worked out before setOwned below, which would make a first purchase look like one already
  // owned. On Apple, a first purchase of a non-consumable is charged and a second one is not.
  const bool charged = !(keptForGood && account_.owns(productId));
  if (keptForGood || provider_ == "google") account_.setOwned(productId, true);
  nlohmann::json transaction = {{"state", "purchased"}, {"productIdentifier", productId}};
  account_.addUnfinished(transaction);
  nlohmann::json fields = transaction;
  // Only the hub's answer carries the charge; the stored transaction and the event do not.
  fields["charged"] = charged;
  hub_.answer(kService, "storeTransaction", std::move(fields),
              [this, transaction] { deliver(transaction); });
}

// Queues any transaction for the store's listener. A "restoreCompleted" or a value that is not an
// object is delivered but not stored, so neither comes back in a later run.
void SandboxStore::send(nlohmann::json transaction) {
  // Until the game finishes it, a transaction is kept for the next run.
  if (transaction.is_object() && transaction.value("state", nlohmann::json()) != "restoreCompleted")
    account_.addUnfinished(transaction);
  // Built before the lambda below moves the transaction away. The answer's fields must be named,
  // so a bare value is wrapped here, while the listener gets it unwrapped.
  nlohmann::json fields =
      transaction.is_object() ? transaction : nlohmann::json{{"transaction", transaction}};
  hub_.answer(kService, "storeTransaction", std::move(fields),
              [this, transaction = std::move(transaction)] { deliver(transaction); });
}

void SandboxStore::deliver(const nlohmann::json& transaction) {
  // The store's listener is the one of its latest init when the event arrives.
  if (!active_ || !listener_) return;
  const StoreListener listener = listener_;  // the listener may init the store again
  listener({{"name", "storeTransaction"}, {"transaction", transaction}});
}

// Sends one event per id and the completion last, so an empty list gives the completion alone.
// What the account owns is not changed.
void SandboxStore::sendRestored(const std::vector<std::string>& productIds) {
  for (const auto& id : productIds) send({{"state", "restored"}, {"productIdentifier", id}});
  send({{"state", "restoreCompleted"}});
}

}  // namespace engine
