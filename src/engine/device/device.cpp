/*
 * Maps a platform's name to its enum value, reports the name the game sees for it, and turns SDL's
 * preferred locales into strings.
 */
#include "engine/device/device.h"

#include <SDL.h>

namespace engine {

std::optional<Platform> parsePlatform(std::string_view name) {
  if (name == "desktop") return Platform::Desktop;
  if (name == "ios") return Platform::Ios;
  if (name == "android") return Platform::Android;
  if (name == "web") return Platform::Web;
  return std::nullopt;
}

std::vector<std::string> preferredLocales() {
  std::vector<std::string> out;
  SDL_Locale* locales = SDL_GetPreferredLocales();
  if (!locales) return out;
  // The array ends at an entry whose language is null. The country can be null too: "de" with "DE"
  // gives "de_DE", alone it stays "de".
  for (const SDL_Locale* l = locales; l->language; ++l) {
    out.push_back(l->country ? std::string(l->language) + "_" + l->country : std::string(l->language));
  }
  SDL_free(locales);
  return out;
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
