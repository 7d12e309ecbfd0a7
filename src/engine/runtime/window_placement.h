// Where the window was left: its size and place on the desktop when it was
// last a window, whether it was full screen, and what it found of the
// graphics card's renderer. Kept in a small file of the
// data folder, so the next run opens the window there again.
// Depends on: files (JSON).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace engine {

struct WindowPlacement {
  int x = 0, y = 0, width = 0, height = 0;
  bool fullscreen = false;
  /// The name OpenGL's driver gave when the window last asked, so that a
  /// run knows how to draw from its first frame; empty before it asked.
  std::string openGlRenderer;
  bool operator==(const WindowPlacement&) const = default;
};

/// The placement stored in `file`; nothing when there is none. A file that
/// cannot be read or holds no sensible placement sets `error` and gives nothing.
std::optional<WindowPlacement> loadWindowPlacement(const std::filesystem::path& file, std::string* error);
/// Stores the placement; false, with `error` set, when it cannot be written.
bool saveWindowPlacement(const std::filesystem::path& file, const WindowPlacement& placement, std::string* error);

}  // namespace engine
