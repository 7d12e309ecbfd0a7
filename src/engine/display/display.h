// The display: the stage (root of the tree), the factories of display
// objects, the letterboxed screen metrics, the image variants by scale and
// the theme of the engine's own parts.
// Depends on: display tree, font library (SDL_ttf), folders, trace.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "engine/display/display_object.h"
#include "engine/display/fonts.h"
#include "engine/display/theme.h"
#include "engine/storage/folders.h"

namespace engine {

class Trace;

inline constexpr float kContentWidth = 480;
inline constexpr float kContentHeight = 360;

class Display final {
 public:
  Display(const Folders& folders, Trace& trace);
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  Group& stage() { return *stage_; }
  const Group& stage() const { return *stage_; }

  /// A new group inside `parent` (the stage when none is given).
  Group& newGroup(Group* parent = nullptr);
  /// An image of this size, centred at 0,0 of the parent. A missing file is
  /// one diagnostic; the painter draws a placeholder.
  Image& newImage(Group& parent, std::string path, float width, float height);
  /// A rectangle centred at x, y.
  Rect& newRect(Group& parent, float x, float y, float width, float height);
  /// A text centred at x, y, sized by its font.
  Text& newText(Group& parent, std::string text, float x, float y, std::string font, float size);

  /// What the engine's own parts look like and the run is called; the
  /// window's title follows a change at the next frame.
  const Theme& theme() const { return theme_; }
  void setTheme(Theme theme) { theme_ = std::move(theme); }

  const Color& backgroundColor() const { return background_; }
  void setBackgroundColor(Color color) { background_ = color; }

  /// The window's size in pixels decides the letterbox and the scale factor.
  void setViewport(int pixelWidth, int pixelHeight);
  int pixelWidth() const { return pixelWidth_; }
  int pixelHeight() const { return pixelHeight_; }
  /// Pixels per content unit.
  float scale() const { return scale_; }
  /// The whole screen in content units, margins included, and where it starts.
  float actualContentWidth() const { return pixelWidth_ / scale_; }
  float actualContentHeight() const { return pixelHeight_ / scale_; }
  float screenOriginX() const { return -offsetX_ / scale_; }
  float screenOriginY() const { return -offsetY_ / scale_; }
  /// Sizes and places `object` over the whole screen, margins included, and
  /// keeps it so when the screen changes (a phone turned, a window resized).
  void coverScreen(DisplayObject& object);
  /// Content units to pixels and back.
  Point toPixels(Point content) const { return {offsetX_ + content.x * scale_, offsetY_ + content.y * scale_}; }
  Point toContent(float px, float py) const { return {(px - offsetX_) / scale_, (py - offsetY_) / scale_}; }

  /// The file drawn for an image path at the current scale: "@4x" from a
  /// scale of 4, "@2x" from 2, else the plain file; empty when none exists.
  std::filesystem::path imageFile(const std::string& path) const;
  bool imageExists(const std::string& path) const { return !imageFile(path).empty(); }

  FontLibrary& fonts() { return fonts_; }
  const Folders& folders() const { return folders_; }
  Trace& trace() { return trace_; }

 private:
  template <class T>
  T& adopt(Group& parent);

  const Folders& folders_;
  Trace& trace_;
  FontLibrary fonts_;
  std::shared_ptr<Group> stage_;
  Theme theme_;
  Color background_{0, 0, 0, 1};
  int pixelWidth_ = 480, pixelHeight_ = 360;
  float scale_ = 1, offsetX_ = 0, offsetY_ = 0;
  mutable std::unordered_map<std::string, std::filesystem::path> fileCache_;
  std::vector<Handle<DisplayObject>> screenCovers_;
};

}  // namespace engine
