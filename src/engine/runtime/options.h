// The command line of the game binary.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/device/device.h"

namespace engine {

struct PixelSize {
  int width = 0, height = 0;
  bool operator==(const PixelSize&) const = default;
};

struct Options {
  bool headless = false;
  std::optional<long long> frames;
  std::filesystem::path dataDir;    // empty: the default documents folder
  std::filesystem::path resources;  // empty: the shipped resources
  std::optional<std::string> scene;
  std::optional<std::filesystem::path> script;
  std::optional<std::filesystem::path> trace;
  std::optional<std::filesystem::path> screenshot;
  /// The screen in pixels: the headless screen, or the window's first size.
  std::optional<PixelSize> size;
  bool debug = false;
  /// The player's language for this run ("de", "pt_BR"); nothing: the setting or the system's.
  std::optional<std::string> language;
#ifdef __EMSCRIPTEN__
  Platform platform = Platform::Web;  // the page is a browser's
#else
  Platform platform = Platform::Desktop;
#endif
  bool help = false;
  bool version = false;

  // Not from the command line: the program's own, set before the engine starts.
  /// The window's class on the desktop (WM_CLASS on X11, the app id on
  /// Wayland): the desktop entry's name, so that docks and task switchers
  /// match the window with its launcher. Empty: SDL's default.
  std::string windowClass;
  /// The window's icon: a PNG relative to the resource folder. Empty: none.
  std::string windowIcon;
};

struct ParsedOptions {
  Options options;
  std::string error;  // empty when the command line is good
};

ParsedOptions parseOptions(const std::vector<std::string>& args);
std::string usageText();

}  // namespace engine
