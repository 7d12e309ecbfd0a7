// Facebook: a login, answered later with {"type": "session", "phase": ...}
// ("login", "loginCancelled", "loginFailed"), and the dialogs (the "feed"
// dialog that posts to the player's wall), answered with {"type": "dialog"}.
// Depends on: nlohmann-json.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace engine {

using FacebookListener = std::function<void(const nlohmann::json& event)>;

class Facebook {
 public:
  virtual ~Facebook() = default;
  /// Logs in with the application identifier, asking for these permissions;
  /// the session's and the dialogs' events go to `listener`.
  virtual void login(const std::string& appId, FacebookListener listener,
                     const std::vector<std::string>& permissions) = 0;
  /// Opens a dialog ("feed") with its fields (texts and links).
  virtual void showDialog(const std::string& action, const nlohmann::json& fields) = 0;
};

}  // namespace engine
