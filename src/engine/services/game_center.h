// Game Center (Apple devices only): the sign-in, answered later with
// {"type": "init", "data": true} when the player is signed in (false or no
// data when not), and the unlocking of achievements.
// Depends on: nlohmann-json.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace engine {

using GameCenterListener = std::function<void(const nlohmann::json& event)>;

class GameCenter {
 public:
  virtual ~GameCenter() = default;
  /// Signs the player in; every answer goes to `listener`, also later ones
  /// (the player can sign in from the system's settings at any time).
  virtual void init(GameCenterListener listener) = 0;
  /// Reports an achievement as this much complete (0 to 100).
  virtual void unlockAchievement(const std::string& identifier, double percentComplete,
                                 bool showsCompletionBanner) = 0;
};

}  // namespace engine
