#include "engine/storage/folders.h"

#include <cstdlib>
#include <system_error>

namespace engine {

std::filesystem::path defaultDocumentsFolder() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    return std::filesystem::path(xdg) / "vimbrel";
  }
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::filesystem::path(home) / ".local" / "share" / "vimbrel";
  }
  return std::filesystem::current_path() / "vimbrel-data";
}

std::filesystem::path defaultResourceFolder(const std::filesystem::path& programPath) {
  std::error_code ec;
  // Followed to the program itself (/proc/self/exe is a link), so that an
  // installed, moved or packaged game finds the resources beside it.
  std::filesystem::path program = std::filesystem::canonical(programPath, ec);
  if (ec) program = std::filesystem::absolute(programPath, ec);
  const auto folder = program.parent_path();
  for (const auto& candidate : {folder / VIMBREL_INSTALLED_RESOURCES, folder / "resources"}) {
    if (std::filesystem::is_directory(candidate / "assets", ec)) return candidate.lexically_normal();
  }
  return std::filesystem::path(VIMBREL_SOURCE_RESOURCES);
}

}  // namespace engine
