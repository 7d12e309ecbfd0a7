#include "engine/display/fonts.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/display/utf8.h"
#include "engine/trace/trace.h"

namespace engine {
namespace {

// The fonts by the names a phone knows them, and the files that stand in for
// them; Liberation Sans Bold has the metrics of Arial Bold, so layouts come
// out the same. The files' own names serve too (the neutral theme's font).
struct FontFile {
  const char* name;
  const char* file;
};
constexpr std::array kFontTable{
    FontFile{"Arial-BoldMT", "LiberationSans-Bold.ttf"},
    FontFile{"ArialMT", "LiberationSans-Regular.ttf"},
    FontFile{"LiberationSans-Bold", "LiberationSans-Bold.ttf"},
    FontFile{"LiberationSans-Regular", "LiberationSans-Regular.ttf"},
};
constexpr const char* kFallbackFile = "LiberationSans-Bold.ttf";

// Texts are measured at 4x and scaled down, so sizes do not jump with rounding.
constexpr int kOversample = 4;

// Where the font files may be: shipped with the game, or from the system.
std::array<std::filesystem::path, 3> searchFolders(const std::filesystem::path& resources) {
  return {resources / "fonts", "/usr/share/fonts/truetype/liberation2",
          "/usr/share/fonts/truetype/liberation"};
}

}  // namespace

FontLibrary::FontLibrary(std::filesystem::path resources, Trace& trace)
    : resources_(std::move(resources)), trace_(trace) {
  // SDL_ttf counts its starts: each library's start is paired with its own
  // stop, so a second engine in the process never shuts the fonts of the
  // first.
  ready_ = TTF_Init() == 0;
  if (!ready_) trace_.error(std::string("cannot start the font library: ") + TTF_GetError());
}

FontLibrary::~FontLibrary() {
  for (auto& [key, font] : open_) {
    if (font) TTF_CloseFont(font);
  }
  if (ready_) TTF_Quit();
}

std::filesystem::path FontLibrary::fileFor(const std::string& name) {
  std::string file = kFallbackFile;
  for (const auto& entry : kFontTable) {
    if (name == entry.name) file = entry.file;
  }
  for (const auto& folder : searchFolders(resources_)) {
    std::error_code ec;
    if (std::filesystem::exists(folder / file, ec)) return folder / file;
  }
  return {};
}

TTF_Font* FontLibrary::font(const std::string& name, int pixelSize) { return open(name, pixelSize, 0); }

TTF_Font* FontLibrary::outlineFont(const std::string& name, int pixelSize, int outlinePixels) {
  return open(name, pixelSize, std::max(1, outlinePixels));
}

TTF_Font* FontLibrary::open(const std::string& name, int pixelSize, int outlinePixels) {
  if (!ready_) return nullptr;
  pixelSize = std::max(1, pixelSize);
  const auto key = std::make_tuple(name, pixelSize, outlinePixels);
  if (auto it = open_.find(key); it != open_.end()) return it->second;
  TTF_Font* opened = nullptr;
  const auto file = fileFor(name);
  if (!file.empty()) opened = TTF_OpenFont(file.c_str(), pixelSize);
  // An outline is a setting of the open font, so the outlined one is a font of its own.
  if (opened && outlinePixels > 0) TTF_SetFontOutline(opened, outlinePixels);
  if (!opened && !reported_[name]) {
    reported_[name] = true;
    trace_.error("no font file for \"" + name + "\" (install fonts-liberation2)");
  }
  open_[key] = opened;
  return opened;
}

Point FontLibrary::measure(const std::string& fontName, float size, const std::string& text) {
  TTF_Font* f = font(fontName, static_cast<int>(std::lround(size * kOversample)));
  if (!f) return {size * 0.6f * static_cast<float>(text.size()), size * 1.15f};
  int w = 0, h = 0;
  if (text.empty()) {
    h = TTF_FontHeight(f);
  } else if (TTF_SizeUTF8(f, text.c_str(), &w, &h) != 0) {
    return {0, size};
  }
  return {static_cast<float>(w) / kOversample, static_cast<float>(h) / kOversample};
}

std::size_t FontLibrary::fit(const std::string& fontName, float size, std::string_view text, float width) {
  TTF_Font* f = font(fontName, static_cast<int>(std::lround(size * kOversample)));
  if (!f || width < 0) return TextMeasurer::fit(fontName, size, text, width);
  const std::string whole(text);
  // measure() fits when its width in oversampled pixels, a whole number, is
  // at most this.
  const int limit = static_cast<int>(std::min(std::floor(width * kOversample), 1e9f));
  int extent = 0, count = 0;
  if (TTF_MeasureUTF8(f, whole.c_str(), limit, &extent, &count) != 0) count = 0;
  std::size_t end = 0;
  for (int i = 0; i < count && end < whole.size(); ++i) end = utf8::next(whole, end);
  // The library counts glyphs (which letters joined by the shaper make
  // fewer) and may round a part differently from the part on its own: the
  // answer is measure()'s, a step or two from there.
  auto fits = [&](std::size_t bytes) { return measure(fontName, size, whole.substr(0, bytes)).x <= width; };
  while (end < whole.size() && fits(utf8::next(whole, end))) end = utf8::next(whole, end);
  while (end > 0 && !fits(end)) end = utf8::previous(whole, end);
  return end;
}

}  // namespace engine
