#include "engine/runtime/window_placement.h"

#include "engine/storage/files.h"

namespace engine {
namespace {

// A window smaller than this cannot show the game; larger than this is no screen.
constexpr int kSmallest = 120, kLargest = 16384;
// Desktops may start left of or above 0, but not this far.
constexpr int kFarthest = 65536;
// A renderer's name is a line of a few dozen characters.
constexpr std::size_t kLongestRendererName = 200;

bool wholeIn(const nlohmann::json& value, const char* key, int low, int high, int* out) {
  if (!value.contains(key) || !value[key].is_number_integer()) return false;
  const auto n = value[key].get<long long>();
  if (n < low || n > high) return false;
  *out = static_cast<int>(n);
  return true;
}

}  // namespace

std::optional<WindowPlacement> loadWindowPlacement(const std::filesystem::path& file, std::string* error) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return std::nullopt;
  const std::optional<nlohmann::json> value = files::readJson(file, error);
  if (!value) return std::nullopt;
  WindowPlacement p;
  if (!value->is_object() || !wholeIn(*value, "x", -kFarthest, kFarthest, &p.x) ||
      !wholeIn(*value, "y", -kFarthest, kFarthest, &p.y) ||
      !wholeIn(*value, "width", kSmallest, kLargest, &p.width) ||
      !wholeIn(*value, "height", kSmallest, kLargest, &p.height)) {
    *error = file.string() + ": no window size and place in it (x, y, width, height)";
    return std::nullopt;
  }
  p.fullscreen = value->contains("fullscreen") && (*value)["fullscreen"].is_boolean() && (*value)["fullscreen"].get<bool>();
  // A name, not a path or a command: anything but a short line is ignored.
  if (value->contains("openGlRenderer") && (*value)["openGlRenderer"].is_string()) {
    const std::string name = (*value)["openGlRenderer"].get<std::string>();
    if (name.size() <= kLongestRendererName && name.find_first_of("\n\r") == std::string::npos) p.openGlRenderer = name;
  }
  return p;
}

bool saveWindowPlacement(const std::filesystem::path& file, const WindowPlacement& placement, std::string* error) {
  nlohmann::json value{{"x", placement.x},
                       {"y", placement.y},
                       {"width", placement.width},
                       {"height", placement.height},
                       {"fullscreen", placement.fullscreen}};
  if (!placement.openGlRenderer.empty()) value["openGlRenderer"] = placement.openGlRenderer;
  return files::writeJson(file, value, error);
}

}  // namespace engine
