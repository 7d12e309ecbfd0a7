// A contact sheet: pictures in rows, each shrunk to one size with a caption
// under it, a title above each row, saved as one PNG.
// Depends on: the theme, the font library, SDL2, SDL_image, SDL_ttf (in the .cpp only).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/display/theme.h"

namespace engine {

class Trace;

struct SheetPicture {
  std::filesystem::path file;  // a PNG
  std::string caption;         // one line
};

struct SheetRow {
  std::string title;
  std::vector<SheetPicture> pictures;
};

struct SheetLayout {
  int pictureWidth = 240, pictureHeight = 180;
  /// Pictures a line; a row with more wraps onto further lines.
  int columns = 9;
  std::string font = Theme{}.font;
};

/// False, with a message naming the file, when a picture cannot be read or
/// the sheet cannot be written.
bool saveContactSheet(const std::vector<SheetRow>& rows, const SheetLayout& layout,
                      const std::filesystem::path& resources, Trace& trace, const std::filesystem::path& out,
                      std::string* error);

}  // namespace engine
