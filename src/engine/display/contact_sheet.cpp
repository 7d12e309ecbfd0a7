/*
 * Draws rows of captioned pictures onto one white surface in memory and saves it as a PNG. A first
 * pass over the rows adds up the sheet's height, and a second loads, shrinks and places each
 * picture by the same sums. Saving comes last, so a picture that fails to load or shrink ends the
 * run before anything is written.
 */
#include "engine/display/contact_sheet.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <memory>

#include "engine/display/fonts.h"

namespace engine {
namespace {

struct SurfaceDeleter {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

constexpr int kGap = 8, kCaptionHeight = 22, kTitleHeight = 34;

void drawText(SDL_Surface& sheet, TTF_Font* font, const std::string& text, int x, int y) {
  // A null font or an empty text draws nothing and is no error, so a sheet can be saved without
  // its titles or captions.
  if (!font || text.empty()) return;
  Surface line(TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{0, 0, 0, 255}));
  if (!line) return;
  SDL_Rect at{x, y, line->w, line->h};
  SDL_BlitSurface(line.get(), nullptr, &sheet, &at);
}

// Halved with linear filtering until the next halving would pass the size,
// then stretched to it: a large picture shrinks smoothly, without the
// jagged edges one big step leaves.
Surface shrunk(Surface image, int width, int height) {
  // SDL's linear stretch needs 32-bit surfaces of one format on both sides, and a loaded PNG may
  // have another.
  Surface current(SDL_ConvertSurfaceFormat(image.get(), SDL_PIXELFORMAT_ARGB8888, 0));
  // Both sides must stay at least the target size. For 240x180, a 1000x750 picture goes to
  // 500x375, then 250x187, and the last stretch does the rest.
  while (current && current->w / 2 >= width && current->h / 2 >= height) {
    Surface half(SDL_CreateRGBSurfaceWithFormat(0, current->w / 2, current->h / 2, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!half || SDL_SoftStretchLinear(current.get(), nullptr, half.get(), nullptr) != 0) return nullptr;
    current = std::move(half);
  }
  if (!current) return nullptr;
  Surface out(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888));
  if (!out || SDL_SoftStretchLinear(current.get(), nullptr, out.get(), nullptr) != 0) return nullptr;
  return out;
}

}  // namespace

bool saveContactSheet(const std::vector<SheetRow>& rows, const SheetLayout& layout,
                      const std::filesystem::path& resources, Trace& trace, const std::filesystem::path& out,
                      std::string* error) {
  const int columns = std::max(1, layout.columns);
  const int cellWidth = layout.pictureWidth + kGap, cellHeight = layout.pictureHeight + kCaptionHeight + kGap;
  int height = kGap;
  for (const SheetRow& row : rows) {
    // Division rounded up: 10 pictures in 9 columns give (10 + 8) / 9 = 2 lines. A row without
    // pictures still takes the height of one line.
    const int lines = (static_cast<int>(row.pictures.size()) + columns - 1) / columns;
    height += kTitleHeight + std::max(1, lines) * cellHeight;
  }
  const int width = kGap + columns * cellWidth;
  Surface sheet(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888));
  if (!sheet) {
    *error = std::string("no memory for a contact sheet: ") + SDL_GetError();
    return false;
  }
  SDL_FillRect(sheet.get(), nullptr, SDL_MapRGB(sheet->format, 255, 255, 255));
  FontLibrary fonts(resources, trace);
  TTF_Font* titleFont = fonts.font(layout.font, 22);
  TTF_Font* captionFont = fonts.font(layout.font, 14);

  int y = kGap;
  for (const SheetRow& row : rows) {
    drawText(*sheet, titleFont, row.title, kGap, y + 4);
    y += kTitleHeight;
    for (std::size_t i = 0; i < row.pictures.size(); ++i) {
      const SheetPicture& picture = row.pictures[i];
      const int x = kGap + static_cast<int>(i % static_cast<std::size_t>(columns)) * cellWidth;
      const int top = y + static_cast<int>(i / static_cast<std::size_t>(columns)) * cellHeight;
      Surface image(IMG_Load(picture.file.c_str()));
      if (!image) {
        *error = "cannot read the picture " + picture.file.string() + ": " + IMG_GetError();
        return false;
      }
      // Stretched to the cell's exact size, so a picture of other proportions is distorted, not
      // cropped.
      Surface small = shrunk(std::move(image), layout.pictureWidth, layout.pictureHeight);
      if (!small) {
        *error = "cannot shrink the picture " + picture.file.string() + ": " + SDL_GetError();
        return false;
      }
      SDL_Rect to{x, top, layout.pictureWidth, layout.pictureHeight};
      SDL_BlitSurface(small.get(), nullptr, sheet.get(), &to);
      drawText(*sheet, captionFont, picture.caption, x + 2, top + layout.pictureHeight + 2);
    }
    const int lines = (static_cast<int>(row.pictures.size()) + columns - 1) / columns;
    // Must advance by what the height pass added for this row, or the last rows would run off the
    // sheet.
    y += std::max(1, lines) * cellHeight;
  }
  if (IMG_SavePNG(sheet.get(), out.c_str()) != 0) {
    *error = "cannot write the contact sheet " + out.string() + ": " + IMG_GetError();
    return false;
  }
  return true;
}

}  // namespace engine
