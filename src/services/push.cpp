// `addPushNotifications` and the handler of every notification: the extra
// data can grant lives and hints.
#include <array>
#include <string_view>

#include "app/game.h"
#include "engine/runtime/engine.h"
#include "engine/services/services.h"
#include "services/ultimate_interactions.h"

namespace vimbrel {
namespace {

struct PushGrant {
  std::string_view key;
  bool lives = true;  // else hints
  int count = 0;
};

constexpr std::array<PushGrant, 6> kPushGrants = {{
    {"livesx1", true, 1},
    {"livesx3", true, 3},
    {"livesx5", true, 5},
    {"hintsx1", false, 1},
    {"hintsx3", false, 3},
    {"hintsx5", false, 5},
}};

// Why the extra data cannot be trusted, or empty when it can: an object
// whose keys of the six that grant are booleans. Other keys (a campaign's
// name, the sender's own) are not the game's and are let be.
std::string faultOf(const nlohmann::json& data) {
  if (!data.is_object()) return "its extra data is no object";
  for (const PushGrant& grant : kPushGrants) {
    const std::string key(grant.key);
    if (data.contains(key) && !data[key].is_boolean())
      return "its key \"" + key + "\" is no boolean";
  }
  return {};
}

}  // namespace

void UltimateInteractions::addPushNotifications() {
  // The push service is the phones' own; a browser's page registers for nothing.
  if (game_.engine.device().isWeb()) return;
  game_.engine.services().push().init(
      game_.engine.config().text("gameThriveAppId"), "",
      [this](const std::string& message, const nlohmann::json& additionalData, bool isActive) {
        DidReceiveRemoteNotification(message, additionalData, isActive);
      });
}

void UltimateInteractions::DidReceiveRemoteNotification(const std::string& /*message*/,
                                                        const nlohmann::json& additionalData,
                                                        bool /*isActive*/) {
  // The system shows the text; the game only reads the extra data.
  if (additionalData.is_null()) return;
  if (const std::string fault = faultOf(additionalData); !fault.empty()) {
    game_.engine.trace().error("push: ignored a notification: " + fault);
    return;
  }
  for (const PushGrant& grant : kPushGrants) {
    const std::string key(grant.key);
    if (!additionalData.contains(key) || !additionalData[key].get<bool>()) continue;
    (grant.lives ? game_.saveTable.lives : game_.saveTable.hints).add(grant.count);
    game_.saveTheTable();
    // A notification can come on any screen: the lives shown there follow.
    if (grant.lives) showGrant(CounterKind::Lives, {});
  }
}

}  // namespace vimbrel
