// The module `ultimateInteractions`: purchases, advertisements, achievements,
// sharing and push notifications. The outside services it talks to are
// sandboxes in this build.
// Not built yet: checkAcheivements, addAds, addPushNotifications and addSocial
// exist so that the game calls them in their places, and do nothing so far.
#pragma once

#include <string>

namespace vimbrel {

class Game;

class UltimateInteractions final {
 public:
  explicit UltimateInteractions(Game& game) : game_(game) {}
  UltimateInteractions(const UltimateInteractions&) = delete;
  UltimateInteractions& operator=(const UltimateInteractions&) = delete;

  /// Reports every earned achievement to Game Center (not built yet: does nothing).
  void checkAcheivements();
  /// Starts or shows one kind of advertisement (not built yet: does nothing).
  void addAds(const std::string& kind);
  /// Registers for push notifications (not built yet: does nothing).
  void addPushNotifications();
  /// Shares a level on Facebook, asking for help after a failure (not built yet: does nothing).
  void addSocial(int levelNumber, bool askForHelp);

 private:
  [[maybe_unused]] Game& game_;
};

}  // namespace vimbrel
