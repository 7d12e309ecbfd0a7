// The house's layers, read from the real #include lines of src/: which
// folder includes which, and whether any include goes up a layer or any
// folders include each other in a circle. The include-layers test and the
// picture of the house in docs/ both come from here.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace include_map {

/// One #include line of a source file. Paths are relative to src/; `to` is
/// what the line names ("engine/display/display.h", or "SDL.h" for <SDL.h>).
struct Include {
  std::string from;
  std::string to;
  int line = 0;
  bool angled = false;  ///< <...>: a library's header, not one of ours
};

/// Every #include line of the .h and .cpp files under `src`.
std::vector<Include> readIncludes(const std::filesystem::path& src);

/// The folder a file of src/ belongs to: "engine/display" for the engine's
/// modules, the first folder for the game's ("play"), and "top" for the
/// program entry beside the folders.
std::string folderOf(std::string_view path);

/// The folder's layer, lowest first: 0 the engine's folders, 1 the shared
/// state (app), 2 services, 3 play, 4 editor and screens, 5 top; -1 for a
/// folder the house does not know.
int layerOf(std::string_view folder);

/// What breaks the layers, one line each: an include of a higher layer, an
/// unknown folder, a library header of the engine's seen by the game, and
/// every circle of folders. Empty when the house holds.
std::vector<std::string> faults(const std::vector<Include>& includes);

/// The folders and their includes as a Graphviz graph, one box per folder
/// in rows by layer, each edge labelled with its number of include lines.
std::string dotGraph(const std::vector<Include>& includes);

}  // namespace include_map
