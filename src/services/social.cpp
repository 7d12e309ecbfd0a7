// `addSocial`: a level shared on Facebook's feed after a login.
#include "app/game.h"

#include "app/language.h"
#include "engine/runtime/engine.h"
#include "engine/services/services.h"
#include "services/ultimate_interactions.h"

namespace vimbrel {

// Only asks for the login; onFacebookEvent does the sharing once the answer comes. The level
// number and the plea flag are captured by value because this call has returned by then, and
// `this` must still be alive.
void UltimateInteractions::addSocial(int levelNumber, bool askForHelp) {
  game_.engine.services().facebook().login(
      game_.engine.config().text("facebookAppId"),
      [this, levelNumber, askForHelp](const nlohmann::json& event) {
        onFacebookEvent(event, levelNumber, askForHelp);
      },
      {});
}

void UltimateInteractions::onFacebookEvent(const nlohmann::json& event, int levelNumber,
                                           bool askForHelp) {
  // An event that is not an object, a missing key or a value that is not a string reads as empty,
  // so the check below turns it away without a JSON exception.
  auto text = [&event](const char* key) {
    return event.is_object() && event.contains(key) && event[key].is_string()
               ? event[key].get<std::string>()
               : std::string();
  };
  // Only a login goes on; a cancelled or failed one, and every other event, does nothing.
  if (text("type") != "session" || text("phase") != "login") return;
  // The achievement is earned by the login: it is set and saved before the dialog opens, so
  // closing the dialog does not take it back.
  if (game_.engine.device().isApple()) {
    game_.saveTable.achievement("share") = true;
    game_.saveTheTable();
    checkAcheivements();
  }
  const std::string level = std::to_string(levelNumber);
  game_.statusUpdate =
      fill(askForHelp ? tr("Please help me with level {level} on Vimbrel! I just can't figure it out!")
                      : tr("I've just completed level {level} on Vimbrel! Hopefully they don't get any harder than that!"),
           {{"level", level}});
  const engine::Config& config = game_.engine.config();
  game_.engine.services().facebook().showDialog(
      "feed", {{"message", game_.statusUpdate},
               {"name", "Vimbrel"},
               {"caption", tr("Available now on the Apple App Store & Google Play Store")},
               {"description", game_.statusUpdate},
               {"picture", config.text("sharePictureLink")},
               {"link", config.text("shareStoreLink")}});
}

}  // namespace vimbrel
