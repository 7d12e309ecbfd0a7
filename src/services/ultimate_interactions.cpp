/*
 * Empty bodies: a call to one of these returns at once and leaves the game as it was.
 */
#include "services/ultimate_interactions.h"

namespace vimbrel {

void UltimateInteractions::checkAcheivements() {}

void UltimateInteractions::addAds(const std::string& /*kind*/) {}

void UltimateInteractions::addPushNotifications() {}

void UltimateInteractions::addSocial(int /*levelNumber*/, bool /*askForHelp*/) {}

}  // namespace vimbrel
