/*
 * Builds display objects into the tree under the stage and fits the fixed content area into the
 * window. The factories hand out references, while the parent group owns the object. The viewport
 * sets the scale and margins, and the scale in turn picks which image file is used. Objects that
 * cover the screen are remembered by handle and placed again at each viewport change.
 */
#include "engine/display/display.h"

#include <algorithm>
#include <system_error>

#include "engine/trace/trace.h"

namespace engine {

Display::Display(const Folders& folders, Trace& trace)
    : folders_(folders), trace_(trace), fonts_(folders.resources, trace), stage_(std::make_shared<Group>()) {}

// Marks the whole tree removed while the fonts and other members still exist, even for objects
// someone else still holds.
Display::~Display() { stage_->clear(); }

template <class T>
T& Display::adopt(Group& parent) {
  auto object = std::make_shared<T>();
  T& ref = *object;
  parent.adopt(std::move(object));
  return ref;
}

Group& Display::newGroup(Group* parent) {
  Group& group = adopt<Group>(parent ? *parent : *stage_);
  group.setAnchor(0, 0);
  return group;
}

Image& Display::newImage(Group& parent, std::string path, float width, float height) {
  Image& image = adopt<Image>(parent);
  // Only reports: the image is still created, so the caller gets a valid reference.
  if (!imageExists(path)) trace_.error("missing image \"" + path + "\"");
  image.setImage(std::move(path));
  image.setSize(width, height);
  return image;
}

Rect& Display::newRect(Group& parent, float x, float y, float width, float height) {
  Rect& rect = adopt<Rect>(parent);
  rect.setSize(width, height);
  rect.setPosition(x, y);
  return rect;
}

Text& Display::newText(Group& parent, std::string text, float x, float y, std::string font, float size) {
  Text& object = adopt<Text>(parent);
  // Font, size and measurer must be set before setText(), which measures with them. The measurer
  // is a plain pointer into this display.
  object.font_ = std::move(font);
  object.fontSize_ = size;
  object.measurer_ = &fonts_;
  object.setText(std::move(text));
  object.setPosition(x, y);
  return object;
}

void Display::setViewport(int pixelWidth, int pixelHeight) {
  // At least one pixel, so the scale is never zero where other methods divide by it.
  pixelWidth_ = std::max(1, pixelWidth);
  pixelHeight_ = std::max(1, pixelHeight);
  // The tighter axis decides: 1920x1080 gives min(4, 3) = 3, with margins of 240 pixels left and
  // right and none above.
  scale_ = std::min(pixelWidth_ / kContentWidth, pixelHeight_ / kContentHeight);
  offsetX_ = (pixelWidth_ - kContentWidth * scale_) / 2;
  offsetY_ = (pixelHeight_ - kContentHeight * scale_) / 2;
  std::erase_if(screenCovers_, [](const Handle<DisplayObject>& h) { return !h.alive(); });
  // coverScreen() finds these handles already listed and adds none, so the vector does not change
  // under this loop.
  for (const auto& cover : screenCovers_) {
    if (DisplayObject* o = cover.get()) coverScreen(*o);
  }
}

void Display::coverScreen(DisplayObject& object) {
  const float w = actualContentWidth(), h = actualContentHeight();
  object.setSize(w, h);
  // The position is the screen's middle, so the object covers it only with an anchor of 0.5, 0.5.
  object.setPosition(screenOriginX() + w / 2, screenOriginY() + h / 2);
  const Handle<DisplayObject> handle = object.handle();
  if (std::none_of(screenCovers_.begin(), screenCovers_.end(), [&](const auto& h2) { return h2 == handle; })) {
    screenCovers_.push_back(handle);
  }
}

std::filesystem::path Display::imageFile(const std::string& path) const {
  const int variant = scale_ >= 4 ? 4 : scale_ >= 2 ? 2 : 1;
  const std::string key = std::to_string(variant) + ':' + path;
  // Misses are cached too: a file added after the first lookup at this variant is not found.
  if (auto it = fileCache_.find(key); it != fileCache_.end()) return it->second;

  std::filesystem::path found;
  const auto dot = path.rfind('.');
  const std::string stem = dot == std::string::npos ? path : path.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : path.substr(dot);
  for (int v : {4, 2}) {
    if (variant < v) continue;
    const auto candidate = folders_.resource(stem + "@" + std::to_string(v) + "x" + ext);
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate, ec)) {
      found = candidate;
      break;
    }
  }
  if (found.empty()) {
    const auto plain = folders_.resource(path);
    std::error_code ec;
    if (std::filesystem::is_regular_file(plain, ec)) found = plain;
  }
  fileCache_[key] = found;
  return found;
}

}  // namespace engine
