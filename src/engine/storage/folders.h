// The two folders of a run: the resource folder holds what ships (images,
// sounds, the design file, the configuration); the documents folder is the
// player's data folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

struct Folders {
  std::filesystem::path resources;
  std::filesystem::path documents;

  /// A path relative to the resource folder ("assets/x.png", "sounds/y.mp3").
  std::filesystem::path resource(std::string_view relative) const { return resources / relative; }
  /// A path relative to the documents folder.
  std::filesystem::path document(std::string_view relative) const { return documents / relative; }
};

/// The player's data folder when none is given: $XDG_DATA_HOME/vimbrel, else
/// ~/.local/share/vimbrel.
std::filesystem::path defaultDocumentsFolder();
/// The shipped resources when none are given: "resources" beside the program,
/// else the source tree's resources the build was made from.
std::filesystem::path defaultResourceFolder(const std::filesystem::path& programPath);

}  // namespace engine
