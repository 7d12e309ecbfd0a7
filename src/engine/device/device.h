// Which device the game believes it runs on (the --platform profile).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class Platform { Desktop, Ios, Android, Web };

std::optional<Platform> parsePlatform(std::string_view name);

/// The languages the player's system asks for, most wanted first, as locale
/// names ("de_DE", "pt-BR"): the desktop's locale, or the browser's languages.
std::vector<std::string> preferredLocales();

class Device final {
 public:
  explicit Device(Platform platform = Platform::Desktop) : platform_(platform) {}
  Platform platform() const { return platform_; }
  /// The platform's own name: "iPhone OS", "Android", "Web" for a browser's
  /// page, or "Linux" for the desktop simulator.
  std::string platformName() const;
  bool isApple() const { return platform_ == Platform::Ios; }
  bool isAndroid() const { return platform_ == Platform::Android; }
  bool isSimulator() const { return platform_ == Platform::Desktop; }
  /// A browser's page: no store, no advertising network, no vendor SDK at all.
  bool isWeb() const { return platform_ == Platform::Web; }

 private:
  Platform platform_;
};

}  // namespace engine
