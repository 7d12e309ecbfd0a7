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
  const auto beside = std::filesystem::absolute(programPath, ec).parent_path() / "resources";
  if (!ec && std::filesystem::is_directory(beside / "assets", ec)) return beside;
  return std::filesystem::path(VIMBREL_SOURCE_RESOURCES);
}

}  // namespace engine
