// The font library: font names the game uses mapped to font files through one
// table, opened with SDL_ttf at the pixel sizes asked for.
#pragma once

#include <filesystem>
#include <map>
#include <tuple>
#include <string>
#include <string_view>
#include <utility>

#include "engine/display/display_object.h"

struct _TTF_Font;

namespace engine {

class Trace;

class FontLibrary final : public TextMeasurer {
 public:
  FontLibrary(std::filesystem::path resources, Trace& trace);
  ~FontLibrary() override;
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  /// The font at a size in pixels, or nullptr (with one diagnostic) when no file serves.
  _TTF_Font* font(const std::string& name, int pixelSize);
  /// The same font drawing only the outline of its letters, this many pixels wide.
  _TTF_Font* outlineFont(const std::string& name, int pixelSize, int outlinePixels);
  /// Size in content units of a text in a font at a size in content units.
  Point measure(const std::string& font, float size, const std::string& text) override;
  /// The font library's own fit of a width, in one call and a check or two.
  std::size_t fit(const std::string& font, float size, std::string_view text, float width) override;

 private:
  std::filesystem::path fileFor(const std::string& name);

  std::filesystem::path resources_;
  Trace& trace_;
  bool ready_ = false;
  _TTF_Font* open(const std::string& name, int pixelSize, int outlinePixels);

  // By name, pixel size and outline width (0 for the plain font).
  std::map<std::tuple<std::string, int, int>, _TTF_Font*> open_;
  std::map<std::string, bool> reported_;
};

}  // namespace engine
