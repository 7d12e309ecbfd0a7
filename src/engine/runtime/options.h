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
  Platform platform = Platform::Desktop;
  bool help = false;
  bool version = false;
};

struct ParsedOptions {
  Options options;
  std::string error;  // empty when the command line is good
};

ParsedOptions parseOptions(const std::vector<std::string>& args);
std::string usageText();

}  // namespace engine
