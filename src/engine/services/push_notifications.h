// Push notifications (GameThrive): once started, every notification that
// reaches the device calls the handler with its text, the extra data sent
// with it (JSON as the sender wrote it, null when none) and whether the game
// was in front. The system shows the text; the game only reads the data.
// Depends on: nlohmann-json.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace engine {

using NotificationHandler = std::function<void(
    const std::string& message, const nlohmann::json& additionalData, bool isActive)>;

class PushNotifications {
 public:
  virtual ~PushNotifications() = default;
  /// Registers the device with the application identifier (and, on
  /// Android, the Google project number, which may be empty).
  virtual void init(const std::string& appId, const std::string& googleProjectNumber,
                    NotificationHandler handler) = 0;
};

}  // namespace engine
