#include "engine/device/device.h"

namespace engine {

std::optional<Platform> parsePlatform(std::string_view name) {
  if (name == "desktop") return Platform::Desktop;
  if (name == "ios") return Platform::Ios;
  if (name == "android") return Platform::Android;
  if (name == "web") return Platform::Web;
  return std::nullopt;
}

std::string Device::platformName() const {
  switch (platform_) {
    case Platform::Ios: return "iPhone OS";
    case Platform::Android: return "Android";
    case Platform::Web: return "Web";
    case Platform::Desktop: return "Linux";
  }
  return "Linux";
}

}  // namespace engine
