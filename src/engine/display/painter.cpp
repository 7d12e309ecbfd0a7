#include "engine/display/painter.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/display/display.h"
#include "engine/display/frame_signature.h"
#include "engine/display/state_hash.h"
#include "engine/storage/files.h"
#include "engine/trace/trace.h"

namespace engine {
namespace {

// Rendered texts kept between frames. Past this many, the least recently used
// go, but never one drawn in the current frame, so a screen with many texts
// does not render them all again every frame.
constexpr std::size_t kMaxTextTextures = 256;

// The placeholder of a missing image: magenta and black checks, a look no
// piece of the game's art has, so a missing file is seen at once.
constexpr int kPlaceholderChecks = 4;

// The game's way of saying "there, and touchable, but not seen": an alpha of
// 0.01 and below is drawn as nothing, so an unseen control leaves no ghost.
constexpr float kUnseenAlpha = 0.01f;

// Pixels a command may touch beyond the corners of its quads: the edge
// pixels of filtered textures and of triangles, with room for rounding.
constexpr int kDamageMarginPixels = 2;
// Past this many rectangles, or this share of the target, the damage is
// sent whole: a few large updates cost less than many small ones.
constexpr std::size_t kMostDamageRects = 24;
constexpr double kWholeDamageShare = 0.6;
// A pattern of more tiles than this over one rectangle (a tile far too small
// for it) is not laid at all, rather than stall the frame.
constexpr std::size_t kMostPatternTiles = 65536;

struct TextureDeleter {
  void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
};
using TexturePtr = std::unique_ptr<SDL_Texture, TextureDeleter>;

struct SurfaceDeleter {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

Uint8 toByte(float value) { return static_cast<Uint8>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); }

SDL_Color vertexColor(const Color& color, float alpha) {
  return {toByte(color.r), toByte(color.g), toByte(color.b), toByte(color.a * alpha)};
}

// The target is cleared opaque: a background differs only by its colour.
bool sameColor(const Color& a, const Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// A rectangle in an object's own frame.
struct Box {
  float left = 0, top = 0, right = 0, bottom = 0;
};

// What an object draws: its size placed around its anchor point.
Box drawnBox(const DisplayObject& object) {
  const float left = -object.anchorX() * object.width();
  const float top = -object.anchorY() * object.height();
  return {left, top, left + object.width(), top + object.height()};
}

// Corners clockwise on the screen from the top left (before any mirroring).
std::array<Point, 4> corners(const Box& box) {
  return {Point{box.left, box.top}, Point{box.right, box.top}, Point{box.right, box.bottom},
          Point{box.left, box.bottom}};
}

// The cosine of a quarter turn in floats is not 0 but some 4e-8, and the
// sine of a half turn as little: a rect turned by a multiple of 90 degrees
// comes to the screen with a hair of lean. Where one of its edges lies on a
// row of the renderer's sample points, those on one side of where the leaning
// edge crosses the row fall inside and the others outside: a step of a pixel
// along an edge that should be straight. A lean that moves no point of `box`
// by a thousandth of a pixel is taken out, so that the rect lies square on
// the screen and is drawn as the upright rect it is; any other turn is kept.
Affine squared(const Affine& transform, const Box& box) {
  constexpr float kMostLeanPixels = 1e-3f;
  const float reachX = std::max(std::abs(box.left), std::abs(box.right));
  const float reachY = std::max(std::abs(box.top), std::abs(box.bottom));
  // On the screen x = a x + c y and y = b x + d y, from the object's own x and y.
  auto slight = [&](float fromX, float fromY) {
    return std::abs(fromX) * reachX <= kMostLeanPixels && std::abs(fromY) * reachY <= kMostLeanPixels;
  };
  Affine out = transform;
  if (slight(out.b, out.c)) {
    out.b = 0, out.c = 0;  // upright, or turned half way round
  } else if (slight(out.a, out.d)) {
    out.a = 0, out.d = 0;  // turned a quarter either way
  }
  return out;
}

// Whether a transform keeps edges upright and level on the screen: unturned
// (or mirrored), or turned exactly a quarter.
bool square(const Affine& transform) {
  return (transform.b == 0 && transform.c == 0) || (transform.a == 0 && transform.d == 0);
}

// A box with quarter-circle corners of `radius` traced clockwise on the
// screen from the top edge's left end, `steps` chords to a corner. A radius
// of 0 gives each corner as the same point over again, so contours of one
// step count pair up point for point.
void roundedContour(const Box& box, float radius, int steps, std::vector<Point>& out) {
  constexpr float kQuarter = 1.57079632679f;
  const std::array<Point, 4> centres{Point{box.left + radius, box.top + radius},
                                     Point{box.right - radius, box.top + radius},
                                     Point{box.right - radius, box.bottom - radius},
                                     Point{box.left + radius, box.bottom - radius}};
  out.clear();
  for (int corner = 0; corner < 4; ++corner) {
    // Pointing left at the top left corner's start, then a quarter turn on at each corner.
    const float start = static_cast<float>(corner + 2) * kQuarter;
    for (int k = 0; k <= steps; ++k) {
      const float angle = start + kQuarter * static_cast<float>(k) / static_cast<float>(steps);
      const Point& c = centres[static_cast<std::size_t>(corner)];
      out.push_back({c.x + radius * std::cos(angle), c.y + radius * std::sin(angle)});
    }
  }
}

// Chords to a quarter circle of this many pixels, so that no chord lies more
// than a fifth of a pixel inside the curve.
int cornerSteps(float pixelRadius) {
  constexpr float kSagitta = 0.2f;
  if (pixelRadius <= kSagitta) return 1;
  const float chordAngle = 2 * std::acos(1 - kSagitta / pixelRadius);
  return std::clamp(static_cast<int>(std::ceil(1.57079632679f / chordAngle)), 1, 64);
}

// The pixels an object may touch when drawn with this transform, at most:
// its box, grown by what reaches past it (a rectangle's outline, a text's
// outline), over the upright box of the corners on the target, inside its clip.
SDL_Rect pixelBounds(const DisplayObject& object, const Affine& transform, const std::optional<SDL_Rect>& clip,
                     float displayScale) {
  Box box = drawnBox(object);
  float grow = 0;
  if (object.kind() == DisplayObject::Kind::Rect) {
    grow = std::max(0.0f, static_cast<const Rect&>(object).strokeWidth() / 2);
  } else if (object.kind() == DisplayObject::Kind::Text) {
    // The outline is a whole number of the screen's pixels, at least one,
    // reaching out by that many over the display's scale.
    const float outline = static_cast<const Text&>(object).outlineWidth();
    if (outline > 0) grow = outline + 1 / displayScale;
  }
  box = {box.left - grow, box.top - grow, box.right + grow, box.bottom + grow};
  const auto local = corners(box);
  Point low = transform.apply(local[0]), high = low;
  for (const Point& corner : local) {
    const Point p = transform.apply(corner);
    low = {std::min(low.x, p.x), std::min(low.y, p.y)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y)};
  }
  if (!(high.x > low.x) || !(high.y > low.y) || !std::isfinite(low.x) || !std::isfinite(low.y) ||
      !std::isfinite(high.x) || !std::isfinite(high.y)) {
    return SDL_Rect{};
  }
  // Far outside any target: kept within what an int holds.
  constexpr float kFar = 1 << 24;
  const int left = static_cast<int>(std::floor(std::clamp(low.x, -kFar, kFar))) - kDamageMarginPixels;
  const int top = static_cast<int>(std::floor(std::clamp(low.y, -kFar, kFar))) - kDamageMarginPixels;
  const int right = static_cast<int>(std::ceil(std::clamp(high.x, -kFar, kFar))) + kDamageMarginPixels;
  const int bottom = static_cast<int>(std::ceil(std::clamp(high.y, -kFar, kFar))) + kDamageMarginPixels;
  SDL_Rect bounds{left, top, right - left, bottom - top};
  if (clip && !SDL_IntersectRect(&*clip, &bounds, &bounds)) return SDL_Rect{};
  return bounds;
}

TexturePtr textureFrom(SDL_Renderer* renderer, SDL_Surface* surface, SDL_ScaleMode scaleMode) {
  TexturePtr texture(SDL_CreateTextureFromSurface(renderer, surface));
  if (texture) {
    SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture.get(), scaleMode);
  }
  return texture;
}

}  // namespace

struct Painter::Impl {
  Impl(SDL_Renderer* r, Display& d) : renderer(r), display(d) {}

  // One object to draw, flattened out of the tree: where on the target, how
  // clear, inside which clip, and a hash of all of it.
  struct Command {
    const DisplayObject* object = nullptr;
    Affine transform;
    float alpha = 1;
    std::optional<SDL_Rect> clip;
    std::uint64_t hash = 0;
    // The pixels it may touch, at most (empty when it draws nothing).
    SDL_Rect bounds{};
  };

  bool collectFrame();
  void draw();
  void findDamage();
  void addDamage(const SDL_Rect& rect);
  void collect(const DisplayObject& object, const Affine& parent, float parentAlpha);
  void drawCommands(std::size_t from, std::size_t to);
  std::size_t matching(const std::vector<std::uint64_t>& hashes) const;
  bool redrawLayer(std::size_t count, int width, int height);
  void drawImage(const Image& image, const Affine& transform, float alpha);
  void drawRect(const Rect& rect, const Affine& transform, float alpha);
  void drawText(const Text& text, const Affine& transform, float alpha);
  void drawQuad(SDL_Texture* texture, const Affine& transform, const Box& box, SDL_Color color);
  void drawRoundedRect(const Rect& rect, const Affine& transform, float alpha);
  void drawPattern(const Rect& rect, const Affine& transform, const Box& box, float alpha);
  void drawDashedOutline(const Rect& rect, const Affine& transform, const Box& box, SDL_Color stroke);
  void addTile(const Affine& transform, const Box& box, SDL_Color color, float u, float v);
  void flushTiles(SDL_Texture* texture);
  void fillRounded(const Box& box, float radius, int steps, const Affine& transform, SDL_Color color);

  SDL_Texture* imageTexture(const std::filesystem::path& file);
  SDL_Texture* placeholderTexture();
  SDL_Texture* textTexture(const Text& text, int pixelSize, int outlinePixels);
  SurfacePtr renderText(const Text& text, int pixelSize, int outlinePixels);
  void forgetOldTexts();

  struct CachedText {
    TexturePtr texture;
    std::uint64_t lastFrame = 0;
    std::list<std::string>::iterator place;  // in textsByUse
  };

  SDL_Renderer* renderer = nullptr;
  Display& display;
  // By file; a file that did not load maps to null so that it is reported once.
  std::unordered_map<std::string, TexturePtr> images;
  TexturePtr placeholder;
  // By font, pixel size and text; textsByUse holds the keys, most recent first.
  std::unordered_map<std::string, CachedText> texts;
  std::list<std::string> textsByUse;
  std::uint64_t frame = 0;
  // The clip of the innermost clipping group being drawn, in pixels.
  std::optional<SDL_Rect> clip;
  // This frame's commands (collected: not yet drawn), and the hashes and
  // bounds of the last frame's, with its size and background.
  std::vector<Command> commands;
  bool collected = false;
  int frameWidth = 0, frameHeight = 0;
  std::vector<std::uint64_t> lastHashes;
  std::vector<SDL_Rect> lastBounds;
  bool drewBefore = false;
  int lastWidth = 0, lastHeight = 0;
  Color lastBackground;
  // Where the last draw changed pixels.
  std::vector<PixelRect> damage;
  bool damagedWhole = true;
  // What did not change: the first commands of a frame drawn once into a
  // texture of the target's size over the background, with their hashes.
  bool layered = true;
  TexturePtr layer;
  int layerWidth = 0, layerHeight = 0;
  std::vector<std::uint64_t> layerHashes;
  Color layerBackground;
  std::size_t kept = 0;
  // Kept between rounded rectangles so that drawing one allocates nothing.
  std::vector<Point> outerContour, innerContour;
  std::vector<SDL_Vertex> roundedVertices;
  std::vector<int> roundedIndices;
  // The same for the quads of a pattern's tiles and of a dashed outline.
  std::vector<SDL_Vertex> tileVertices;
  std::vector<int> tileIndices;
};

Painter::Painter(SDL_Renderer* renderer, Display& display, Layering layering)
    : impl_(std::make_unique<Impl>(renderer, display)) {
  impl_->layered = layering == Layering::StillFirst;
}

Painter::~Painter() = default;

bool Painter::collect() { return impl_->collectFrame(); }

void Painter::draw() { impl_->draw(); }

const std::vector<PixelRect>& Painter::damage() const { return impl_->damage; }

bool Painter::damagedWhole() const { return impl_->damagedWhole; }

std::size_t Painter::keptObjects() const { return impl_->kept; }

std::size_t Painter::drawnObjects() const { return impl_->commands.size(); }

void Painter::forgetLayer() {
  impl_->layer.reset();
  impl_->layerHashes.clear();
}

// A frame is drawn as a list of commands. Its longest beginning that equals
// the last frame's is kept in the layer: the next frames whose commands begin
// the same copy the layer instead of drawing those commands again, and draw
// only the rest over it. Copied whole and opaque, the layer holds exactly the
// pixels the commands would draw over the background, and the commands after
// it blend over them as they would have, so the picture is the same to the
// pixel. Most of a level (background, walls, controls, frame, the pieces
// before the first that moves) stays in the layer while the pieces move.
bool Painter::Impl::collectFrame() {
  // Content units to pixels: the letterbox's scale and offset. Nothing is
  // clipped to the content area: what lies in the margins shows there.
  const float scale = display.scale();
  const Point origin = display.toPixels({0, 0});
  commands.clear();
  clip.reset();
  collect(display.stage(), Affine{scale, 0, 0, scale, origin.x, origin.y}, 1);
  collected = true;
  SDL_GetRendererOutputSize(renderer, &frameWidth, &frameHeight);
  const Color& background = display.backgroundColor();
  const bool sameFrame = drewBefore && frameWidth == lastWidth && frameHeight == lastHeight &&
                         sameColor(background, lastBackground) && commands.size() == lastHashes.size() &&
                         matching(lastHashes) == lastHashes.size();
  return !sameFrame;
}

void Painter::Impl::draw() {
  ++frame;
  if (!collected) collectFrame();
  collected = false;
  SDL_RenderSetViewport(renderer, nullptr);
  SDL_RenderSetClipRect(renderer, nullptr);
  clip.reset();
  // Untextured geometry blends with the renderer's mode; textures carry their own.
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);

  const int width = frameWidth, height = frameHeight;
  const Color& background = display.backgroundColor();
  const bool sameBackground = sameColor(layerBackground, background);
  const bool layerFits = layer && layerWidth == width && layerHeight == height && sameBackground;
  std::size_t fromLayer = layerFits && matching(layerHashes) == layerHashes.size() ? layerHashes.size() : 0;
  if (layered && fromLayer == 0) {
    // What stayed as it was since the last frame is likely to stay longer.
    const std::size_t still = matching(lastHashes);
    if (still > 0 && redrawLayer(still, width, height)) fromLayer = still;
  }
  if (fromLayer > 0) {
    SDL_SetTextureBlendMode(layer.get(), SDL_BLENDMODE_NONE);
    SDL_RenderCopy(renderer, layer.get(), nullptr, nullptr);
  } else {
    SDL_SetRenderDrawColor(renderer, toByte(background.r), toByte(background.g), toByte(background.b), 255);
    SDL_RenderClear(renderer);
  }
  drawCommands(fromLayer, commands.size());
  kept = fromLayer;

  findDamage();
  lastHashes.clear();
  lastBounds.clear();
  for (const Command& command : commands) {
    lastHashes.push_back(command.hash);
    lastBounds.push_back(command.bounds);
  }
  drewBefore = true;
  lastWidth = width, lastHeight = height;
  lastBackground = background;
  forgetOldTexts();
}

// A pixel changes only where the commands that cover it changed: commands at
// the same place in both lists with the same hash draw the same pixels, so
// the pixels outside the bounds of every command that differs, in either
// list, are as they were. The lists are matched from both ends; what lies
// between differs as a whole unless both lists are as long.
void Painter::Impl::findDamage() {
  damage.clear();
  damagedWhole = !drewBefore || frameWidth != lastWidth || frameHeight != lastHeight ||
                 !sameColor(display.backgroundColor(), lastBackground);
  if (!damagedWhole) {
    const std::size_t oldCount = lastHashes.size(), newCount = commands.size();
    std::size_t front = 0;
    while (front < oldCount && front < newCount && lastHashes[front] == commands[front].hash) ++front;
    std::size_t back = 0;
    while (back < oldCount - front && back < newCount - front &&
           lastHashes[oldCount - 1 - back] == commands[newCount - 1 - back].hash) {
      ++back;
    }
    const bool aligned = oldCount == newCount;
    for (std::size_t i = front; i < oldCount - back; ++i) {
      if (!aligned || lastHashes[i] != commands[i].hash) addDamage(lastBounds[i]);
    }
    for (std::size_t i = front; i < newCount - back; ++i) {
      if (!aligned || lastHashes[i] != commands[i].hash) addDamage(commands[i].bounds);
    }
    // Overlapping rectangles become their union, until none overlap.
    for (bool merged = true; merged && !damagedWhole;) {
      merged = false;
      for (std::size_t i = 0; i < damage.size() && !merged; ++i) {
        for (std::size_t j = i + 1; j < damage.size() && !merged; ++j) {
          const SDL_Rect a{damage[i].x, damage[i].y, damage[i].width, damage[i].height};
          const SDL_Rect b{damage[j].x, damage[j].y, damage[j].width, damage[j].height};
          if (!SDL_HasIntersection(&a, &b)) continue;
          SDL_Rect both;
          SDL_UnionRect(&a, &b, &both);
          damage[i] = {both.x, both.y, both.w, both.h};
          damage.erase(damage.begin() + static_cast<std::ptrdiff_t>(j));
          merged = true;
        }
      }
    }
    double area = 0;
    for (const PixelRect& r : damage) area += static_cast<double>(r.width) * r.height;
    if (damage.size() > kMostDamageRects ||
        area > kWholeDamageShare * static_cast<double>(frameWidth) * frameHeight) {
      damagedWhole = true;
    }
  }
  if (damagedWhole) {
    damage.assign(1, PixelRect{0, 0, frameWidth, frameHeight});
  }
}

void Painter::Impl::addDamage(const SDL_Rect& rect) {
  const SDL_Rect target{0, 0, frameWidth, frameHeight};
  SDL_Rect inside;
  if (rect.w <= 0 || rect.h <= 0 || !SDL_IntersectRect(&rect, &target, &inside)) return;
  damage.push_back(PixelRect{inside.x, inside.y, inside.w, inside.h});
}

std::size_t Painter::Impl::matching(const std::vector<std::uint64_t>& hashes) const {
  std::size_t n = 0;
  while (n < hashes.size() && n < commands.size() && hashes[n] == commands[n].hash) ++n;
  return n;
}

bool Painter::Impl::redrawLayer(std::size_t count, int width, int height) {
  if (!layer || layerWidth != width || layerHeight != height) {
    layer.reset(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height));
    layerHashes.clear();
    if (!layer) {
      // No target textures here: every frame is drawn whole, as before.
      layered = false;
      return false;
    }
    layerWidth = width, layerHeight = height;
    // Copied pixel for pixel: nothing to filter (a filtering renderer would
    // only spend time on it).
    SDL_SetTextureScaleMode(layer.get(), SDL_ScaleModeNearest);
  }
  SDL_Texture* target = SDL_GetRenderTarget(renderer);
  if (SDL_SetRenderTarget(renderer, layer.get()) != 0) {
    layer.reset();
    layered = false;
    return false;
  }
  const Color& background = display.backgroundColor();
  SDL_SetRenderDrawColor(renderer, toByte(background.r), toByte(background.g), toByte(background.b), 255);
  SDL_RenderClear(renderer);
  drawCommands(0, count);
  SDL_SetRenderTarget(renderer, target);
  // Setting a target resets the viewport and the clip.
  SDL_RenderSetViewport(renderer, nullptr);
  SDL_RenderSetClipRect(renderer, nullptr);
  clip.reset();
  layerBackground = background;
  layerHashes.assign(lastHashes.begin(), lastHashes.begin() + static_cast<std::ptrdiff_t>(count));
  return true;
}

void Painter::Impl::collect(const DisplayObject& object, const Affine& parent, float parentAlpha) {
  if (!object.isVisible()) return;
  const float alpha = parentAlpha * std::clamp(object.alpha(), 0.0f, 1.0f);
  if (alpha <= kUnseenAlpha) return;  // nothing beneath can show either
  // Composed down the tree, this is the object's world transform in pixels.
  const Affine transform = parent * object.localTransform();
  if (object.kind() != DisplayObject::Kind::Group) {
    StateHash hash;
    foldOwnState(hash, object);
    for (float v : {transform.a, transform.b, transform.c, transform.d, transform.tx, transform.ty, alpha}) {
      hash.add(v);
    }
    if (clip) {
      for (int v : {clip->x, clip->y, clip->w, clip->h}) hash.add(static_cast<std::uint64_t>(v));
    }
    commands.push_back(Command{&object, transform, alpha, clip, hash.value(), pixelBounds(object, transform, clip, display.scale())});
    return;
  }
  const auto& group = static_cast<const Group&>(object);
  const std::optional<SDL_Rect> outer = clip;
  if (const auto& c = group.clip()) {
    // SDL clips to an upright rectangle of whole pixels: a turned group
    // clips to the upright box around its turned clip.
    const auto local = corners(Box{c->left, c->top, c->left + c->width, c->top + c->height});
    Point low = transform.apply(local[0]), high = low;
    for (const Point& corner : local) {
      const Point p = transform.apply(corner);
      low = {std::min(low.x, p.x), std::min(low.y, p.y)};
      high = {std::max(high.x, p.x), std::max(high.y, p.y)};
    }
    const int left = static_cast<int>(std::lround(low.x));
    const int top = static_cast<int>(std::lround(low.y));
    SDL_Rect inside{left, top, static_cast<int>(std::lround(high.x)) - left,
                    static_cast<int>(std::lround(high.y)) - top};
    if (outer && !SDL_IntersectRect(&*outer, &inside, &inside)) return;
    if (inside.w <= 0 || inside.h <= 0) return;  // nothing of the group can show
    clip = inside;
  }
  for (const auto& child : group.children()) collect(*child, transform, alpha);
  clip = outer;
}

void Painter::Impl::drawCommands(std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i) {
    const Command& command = commands[i];
    const bool sameClip = clip.has_value() == command.clip.has_value() &&
                          (!clip || SDL_RectEquals(&*clip, &*command.clip));
    if (!sameClip) {
      clip = command.clip;
      SDL_RenderSetClipRect(renderer, clip ? &*clip : nullptr);
    }
    switch (command.object->kind()) {
      case DisplayObject::Kind::Image:
        drawImage(static_cast<const Image&>(*command.object), command.transform, command.alpha);
        break;
      case DisplayObject::Kind::Rect:
        drawRect(static_cast<const Rect&>(*command.object), command.transform, command.alpha);
        break;
      case DisplayObject::Kind::Text:
        drawText(static_cast<const Text&>(*command.object), command.transform, command.alpha);
        break;
      case DisplayObject::Kind::Group: break;  // never a command
    }
  }
  if (clip) {
    clip.reset();
    SDL_RenderSetClipRect(renderer, nullptr);
  }
}

void Painter::Impl::drawQuad(SDL_Texture* texture, const Affine& transform, const Box& box, SDL_Color color) {
  static constexpr std::array<SDL_FPoint, 4> kTexCoords{SDL_FPoint{0, 0}, SDL_FPoint{1, 0}, SDL_FPoint{1, 1},
                                                        SDL_FPoint{0, 1}};
  static constexpr std::array<int, 6> kIndices{0, 1, 2, 0, 2, 3};
  const auto local = corners(box);
  std::array<SDL_Vertex, 4> vertices{};
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    const Point p = transform.apply(local[i]);
    vertices[i] = SDL_Vertex{SDL_FPoint{p.x, p.y}, color, kTexCoords[i]};
  }
  SDL_RenderGeometry(renderer, texture, vertices.data(), static_cast<int>(vertices.size()), kIndices.data(),
                     static_cast<int>(kIndices.size()));
}

void Painter::Impl::drawImage(const Image& image, const Affine& transform, float alpha) {
  const std::filesystem::path file = display.imageFile(image.path());
  SDL_Texture* texture = file.empty() ? nullptr : imageTexture(file);
  if (texture) {
    drawQuad(texture, transform, drawnBox(image), vertexColor(image.fill(), alpha));
    return;
  }
  // Untinted, so a placeholder tinted black still reads as one.
  if (SDL_Texture* checks = placeholderTexture()) {
    drawQuad(checks, transform, drawnBox(image), vertexColor(Color{1, 1, 1, 1}, alpha));
  }
}

void Painter::Impl::drawRect(const Rect& rect, const Affine& turned, float alpha) {
  const Box box = drawnBox(rect);
  const float reach = std::max(0.0f, rect.strokeWidth() / 2);
  const Affine transform = squared(turned, {box.left - reach, box.top - reach, box.right + reach, box.bottom + reach});
  if (rect.drawnCornerRadius() > 0) {
    drawRoundedRect(rect, transform, alpha);
    return;
  }
  const SDL_Color fill = vertexColor(rect.fill(), alpha);
  if (fill.a > 0) drawQuad(nullptr, transform, box, fill);
  // The pattern keeps the turn as given: the software renderer would copy
  // a texture on a square quarter-turned quad mirrored, not turned.
  if (!rect.pattern().empty()) drawPattern(rect, turned, box, alpha);

  const SDL_Color stroke = vertexColor(rect.strokeColor(), alpha);
  const float width = rect.strokeWidth();
  if (width <= 0 || stroke.a == 0) return;
  const float half = width / 2;
  const Box outer{box.left - half, box.top - half, box.right + half, box.bottom + half};
  if (width >= box.right - box.left || width >= box.bottom - box.top) {
    drawQuad(nullptr, transform, outer, stroke);  // the outline leaves no hole
    return;
  }
  if (rect.strokeDash() > 0) {
    drawDashedOutline(rect, transform, box, stroke);
    return;
  }
  // A ring of four trapezoids between the outer and the inner edge: they do
  // not overlap, so a translucent outline has no darker corners.
  const Box inner{box.left + half, box.top + half, box.right - half, box.bottom - half};
  const auto outerCorners = corners(outer), innerCorners = corners(inner);
  std::array<SDL_Vertex, 8> vertices{};
  for (std::size_t i = 0; i < 4; ++i) {
    const Point o = transform.apply(outerCorners[i]), in = transform.apply(innerCorners[i]);
    vertices[i] = SDL_Vertex{SDL_FPoint{o.x, o.y}, stroke, SDL_FPoint{0, 0}};
    vertices[i + 4] = SDL_Vertex{SDL_FPoint{in.x, in.y}, stroke, SDL_FPoint{0, 0}};
  }
  std::array<int, 24> indices{};
  for (int side = 0; side < 4; ++side) {
    const int o0 = side, o1 = (side + 1) % 4, i0 = side + 4, i1 = (side + 1) % 4 + 4;
    const std::array<int, 6> quad{o0, o1, i1, o0, i1, i0};
    std::copy(quad.begin(), quad.end(), indices.begin() + side * 6);
  }
  SDL_RenderGeometry(renderer, nullptr, vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                     static_cast<int>(indices.size()));
}

// One quad of a pattern or an outline, `u` and `v` the share of the texture
// across and down that it shows (the cut tiles at the edges show less). The
// software renderer fills an upright quad as a rectangle of whole pixels,
// dropping a fraction at each end; so upright, its corners are put on whole
// pixels first, as the rounded fill's are, and quads that share an edge in
// their own frame share it on the screen: no seam, no overlap.
void Painter::Impl::addTile(const Affine& transform, const Box& box, SDL_Color color, float u, float v) {
  const bool upright = square(transform);
  auto onPixels = [](float value) { return std::ceil(value - 0.5f); };
  const auto local = corners(box);
  const std::array<SDL_FPoint, 4> texCoords{SDL_FPoint{0, 0}, SDL_FPoint{u, 0}, SDL_FPoint{u, v}, SDL_FPoint{0, v}};
  const int first = static_cast<int>(tileVertices.size());
  for (std::size_t i = 0; i < local.size(); ++i) {
    Point p = transform.apply(local[i]);
    if (upright) p = {onPixels(p.x), onPixels(p.y)};
    tileVertices.push_back(SDL_Vertex{SDL_FPoint{p.x, p.y}, color, texCoords[i]});
  }
  tileIndices.insert(tileIndices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
}

void Painter::Impl::flushTiles(SDL_Texture* texture) {
  if (!tileIndices.empty()) {
    SDL_RenderGeometry(renderer, texture, tileVertices.data(), static_cast<int>(tileVertices.size()),
                       tileIndices.data(), static_cast<int>(tileIndices.size()));
  }
  tileVertices.clear();
  tileIndices.clear();
}

// The tiles from the top left corner, each edge computed once from its
// column or row number, so that neighbours share it exactly and meet
// without a seam or an overlap.
void Painter::Impl::drawPattern(const Rect& rect, const Affine& transform, const Box& box, float alpha) {
  float tileWidth = rect.patternWidth(), tileHeight = rect.patternHeight();
  if (!(tileWidth > 0 && tileHeight > 0)) return;
  const float width = box.right - box.left, height = box.bottom - box.top;
  float across = std::ceil(width / tileWidth), down = std::ceil(height / tileHeight);
  if (rect.patternWholeTiles()) {
    across = std::max(1.0f, std::round(width / tileWidth));
    down = std::max(1.0f, std::round(height / tileHeight));
    tileWidth = width / across;
    tileHeight = height / down;
  }
  if (!(across >= 1 && down >= 1) || across * down > static_cast<float>(kMostPatternTiles)) return;
  const std::filesystem::path file = display.imageFile(rect.pattern());
  SDL_Texture* texture = file.empty() ? nullptr : imageTexture(file);
  if (!texture) texture = placeholderTexture();  // untinted, as a missing image is
  if (!texture) return;
  const SDL_Color color = vertexColor(Color{1, 1, 1, 1}, alpha);
  const int columns = static_cast<int>(across), rows = static_cast<int>(down);
  auto edge = [](float start, float tile, int k, float end) {
    return std::min(start + tile * static_cast<float>(k), end);
  };
  for (int row = 0; row < rows; ++row) {
    const float top = edge(box.top, tileHeight, row, box.bottom);
    const float bottom = edge(box.top, tileHeight, row + 1, box.bottom);
    for (int column = 0; column < columns; ++column) {
      const float left = edge(box.left, tileWidth, column, box.right);
      const float right = edge(box.left, tileWidth, column + 1, box.right);
      if (right <= left || bottom <= top) continue;
      // The renderer refuses a whole batch with a coordinate past 1, which
      // rounding can give a whole tile.
      addTile(transform, {left, top, right, bottom}, color, std::min(1.0f, (right - left) / tileWidth),
              std::min(1.0f, (bottom - top) / tileHeight));
    }
  }
  flushTiles(texture);
}

// Each side is laid from end to end of the outline's outer edge: dashes at
// both ends, the gaps as asked and the dashes sharing what is left. The top
// and bottom sides own the corners; the left and right sides are cut short of
// them, so that no two dashes overlap and a translucent outline stays even.
void Painter::Impl::drawDashedOutline(const Rect& rect, const Affine& transform, const Box& box, SDL_Color stroke) {
  const float width = rect.strokeWidth(), half = width / 2;
  const float dash = rect.strokeDash(), gap = std::max(0.0f, rect.strokeGap());
  const Box outer{box.left - half, box.top - half, box.right + half, box.bottom + half};
  auto lay = [&](float from, float to, float keepFrom, float keepTo, auto&& quad) {
    const float length = to - from;
    int count = std::max(1, static_cast<int>(std::lround((length + gap) / (dash + gap))));
    float each = (length - gap * static_cast<float>(count - 1)) / static_cast<float>(count);
    if (each <= 0) count = 1, each = length;
    for (int k = 0; k < count; ++k) {
      const float start = from + (each + gap) * static_cast<float>(k);
      const float a = std::max(start, keepFrom), b = std::min(start + each, keepTo);
      if (b > a) quad(a, b);
    }
  };
  lay(outer.left, outer.right, outer.left, outer.right, [&](float a, float b) {
    addTile(transform, {a, outer.top, b, outer.top + width}, stroke, 0, 0);
    addTile(transform, {a, outer.bottom - width, b, outer.bottom}, stroke, 0, 0);
  });
  lay(outer.top, outer.bottom, outer.top + width, outer.bottom - width, [&](float a, float b) {
    addTile(transform, {outer.left, a, outer.left + width, b}, stroke, 0, 0);
    addTile(transform, {outer.right - width, a, outer.right, b}, stroke, 0, 0);
  });
  flushTiles(nullptr);
}

void Painter::Impl::drawRoundedRect(const Rect& rect, const Affine& transform, float alpha) {
  const Box box = drawnBox(rect);
  const float radius = rect.drawnCornerRadius();
  const float half = rect.strokeWidth() / 2;
  const SDL_Color fill = vertexColor(rect.fill(), alpha), stroke = vertexColor(rect.strokeColor(), alpha);
  const bool stroked = half > 0 && stroke.a > 0;
  // One step count for every contour, chosen by the largest radius on the screen.
  const float pixelsPerUnit = std::sqrt(std::abs(transform.a * transform.d - transform.b * transform.c));
  const int steps = cornerSteps((radius + (stroked ? half : 0)) * pixelsPerUnit);
  auto addPoint = [&](const Point& local, SDL_Color color) {
    const Point p = transform.apply(local);
    roundedVertices.push_back(SDL_Vertex{SDL_FPoint{p.x, p.y}, color, SDL_FPoint{0, 0}});
  };
  auto flush = [&] {
    SDL_RenderGeometry(renderer, nullptr, roundedVertices.data(), static_cast<int>(roundedVertices.size()),
                       roundedIndices.data(), static_cast<int>(roundedIndices.size()));
    roundedVertices.clear();
    roundedIndices.clear();
  };
  // A fan from the middle over the contour.
  auto fan = [&](const std::vector<Point>& contour, SDL_Color color) {
    addPoint({(box.left + box.right) / 2, (box.top + box.bottom) / 2}, color);
    const int n = static_cast<int>(contour.size());
    for (const Point& p : contour) addPoint(p, color);
    for (int i = 0; i < n; ++i) {
      roundedIndices.insert(roundedIndices.end(), {0, 1 + i, 1 + (i + 1) % n});
    }
    flush();
  };

  if (fill.a > 0) fillRounded(box, radius, steps, transform, fill);
  if (!stroked) return;
  const Box outer{box.left - half, box.top - half, box.right + half, box.bottom + half};
  roundedContour(outer, radius + half, steps, outerContour);
  if (2 * half >= box.right - box.left || 2 * half >= box.bottom - box.top) {
    fan(outerContour, stroke);  // the outline leaves no hole
    return;
  }
  // The band between the outer and the inner contour, point for point: the
  // triangles do not overlap, so a translucent outline is even.
  const Box inner{box.left + half, box.top + half, box.right - half, box.bottom - half};
  roundedContour(inner, std::max(0.0f, radius - half), steps, innerContour);
  const int n = static_cast<int>(outerContour.size());
  for (const Point& p : outerContour) addPoint(p, stroke);
  for (const Point& p : innerContour) addPoint(p, stroke);
  for (int i = 0; i < n; ++i) {
    const int o0 = i, o1 = (i + 1) % n, i0 = n + i, i1 = n + (i + 1) % n;
    roundedIndices.insert(roundedIndices.end(), {o0, o1, i1, o0, i1, i0});
  }
  flush();
}

// The cross of three rectangles between the corners, and a fan in each
// corner about its centre. The software renderer fills a pair of triangles
// that make an upright rectangle as a rectangle, far faster than triangles;
// upright on the screen, the edges and the radius are put on whole pixels so
// that its rectangles and the fans meet without a seam or an overlap.
void Painter::Impl::fillRounded(const Box& box, float radius, int steps, const Affine& transform,
                                SDL_Color color) {
  const bool upright = square(transform);
  Box edges = box;  // where the vertices are given: on the screen when upright, else the rect's own frame
  float rx = radius, ry = radius;
  if (upright) {
    // A pixel is filled when its centre lies inside, as with triangles.
    auto onPixels = [](float v) { return std::ceil(v - 0.5f); };
    const Point a = transform.apply({box.left, box.top}), b = transform.apply({box.right, box.bottom});
    edges = {onPixels(std::min(a.x, b.x)), onPixels(std::min(a.y, b.y)), onPixels(std::max(a.x, b.x)),
             onPixels(std::max(a.y, b.y))};
    // Across the screen, one of a and c is 0; down it, one of b and d.
    rx = std::min(std::round(radius * (std::abs(transform.a) + std::abs(transform.c))),
                  std::floor((edges.right - edges.left) / 2));
    ry = std::min(std::round(radius * (std::abs(transform.b) + std::abs(transform.d))),
                  std::floor((edges.bottom - edges.top) / 2));
  }
  auto addPoint = [&](float x, float y) {
    const Point p = upright ? Point{x, y} : transform.apply({x, y});
    roundedVertices.push_back(SDL_Vertex{SDL_FPoint{p.x, p.y}, color, SDL_FPoint{0, 0}});
  };
  auto quad = [&](float left, float top, float right, float bottom) {
    if (right <= left || bottom <= top) return;
    const int first = static_cast<int>(roundedVertices.size());
    addPoint(left, top), addPoint(right, top), addPoint(right, bottom), addPoint(left, bottom);
    roundedIndices.insert(roundedIndices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
  };
  const float l = edges.left, t = edges.top, r = edges.right, b = edges.bottom;
  quad(l, t + ry, r, b - ry);
  quad(l + rx, t, r - rx, t + ry);
  quad(l + rx, b - ry, r - rx, b);
  if (rx > 0 && ry > 0) {
    constexpr float kQuarter = 1.57079632679f;
    const std::array<Point, 4> centres{Point{l + rx, t + ry}, Point{r - rx, t + ry}, Point{r - rx, b - ry},
                                       Point{l + rx, b - ry}};
    for (int corner = 0; corner < 4; ++corner) {
      const Point& c = centres[static_cast<std::size_t>(corner)];
      const int middle = static_cast<int>(roundedVertices.size());
      addPoint(c.x, c.y);
      // Pointing left at the top left corner's start, then a quarter turn on
      // at each corner; the ends exactly on the rectangles' edges.
      const float start = static_cast<float>(corner + 2) * kQuarter;
      for (int k = 0; k <= steps; ++k) {
        const float angle = start + kQuarter * static_cast<float>(k) / static_cast<float>(steps);
        const bool end = k == 0 || k == steps;
        const float across = end ? std::round(std::cos(angle)) : std::cos(angle);
        const float down = end ? std::round(std::sin(angle)) : std::sin(angle);
        addPoint(c.x + rx * across, c.y + ry * down);
        if (k > 0) roundedIndices.insert(roundedIndices.end(), {middle, middle + k, middle + k + 1});
      }
    }
  }
  SDL_RenderGeometry(renderer, nullptr, roundedVertices.data(), static_cast<int>(roundedVertices.size()),
                     roundedIndices.data(), static_cast<int>(roundedIndices.size()));
  roundedVertices.clear();
  roundedIndices.clear();
}

void Painter::Impl::drawText(const Text& text, const Affine& transform, float alpha) {
  if (text.text().empty() || text.width() <= 0 || text.height() <= 0) return;
  // Rendered at the screen's pixel size, so it is crisp at every scale.
  const int pixelSize = std::max(1, static_cast<int>(std::lround(text.fontSize() * display.scale())));
  const int outlinePixels =
      text.outlineWidth() > 0 ? std::max(1, static_cast<int>(std::lround(text.outlineWidth() * display.scale()))) : 0;
  SDL_Texture* texture = textTexture(text, pixelSize, outlinePixels);
  if (!texture) return;
  if (outlinePixels == 0) {
    drawQuad(texture, transform, drawnBox(text), vertexColor(text.fill(), alpha));
    return;
  }
  // The outlined letters carry their own colours and reach past the text's
  // box by the outline's width on every side.
  const float grow = static_cast<float>(outlinePixels) / display.scale();
  Box box = drawnBox(text);
  box = {box.left - grow, box.top - grow, box.right + grow, box.bottom + grow};
  drawQuad(texture, transform, box, vertexColor(Color{1, 1, 1, 1}, alpha));
}

SDL_Texture* Painter::Impl::imageTexture(const std::filesystem::path& file) {
  const std::string key = file.string();
  if (auto it = images.find(key); it != images.end()) return it->second.get();
  // Only a regular file: the image library would wait for ever on a pipe.
  std::string why;
  SurfacePtr surface(files::isRegularFile(file, &why) ? IMG_Load(key.c_str()) : nullptr);
  if (why.empty() && !surface) why = IMG_GetError();
  TexturePtr texture = surface ? textureFrom(renderer, surface.get(), SDL_ScaleModeLinear) : nullptr;
  if (!texture) display.trace().error("cannot load image \"" + key + "\": " + (why.empty() ? IMG_GetError() : why));
  return images.emplace(key, std::move(texture)).first->second.get();
}

SDL_Texture* Painter::Impl::placeholderTexture() {
  if (placeholder) return placeholder.get();
  SurfacePtr surface(
      SDL_CreateRGBSurfaceWithFormat(0, kPlaceholderChecks, kPlaceholderChecks, 32, SDL_PIXELFORMAT_RGBA32));
  if (!surface) return nullptr;
  const Uint32 magenta = SDL_MapRGBA(surface->format, 255, 0, 255, 255);
  const Uint32 black = SDL_MapRGBA(surface->format, 0, 0, 0, 255);
  for (int y = 0; y < kPlaceholderChecks; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
    for (int x = 0; x < kPlaceholderChecks; ++x) row[x] = (x + y) % 2 == 0 ? magenta : black;
  }
  // Sharp checks at any size.
  placeholder = textureFrom(renderer, surface.get(), SDL_ScaleModeNearest);
  return placeholder.get();
}

SDL_Texture* Painter::Impl::textTexture(const Text& text, int pixelSize, int outlinePixels) {
  std::string key = text.font();
  key += '\0';
  key += std::to_string(pixelSize);
  key += '\0';
  if (outlinePixels > 0) {
    // Outlined texts bake their two colours in.
    const SDL_Color fill = vertexColor(text.fill(), 1), outline = vertexColor(text.outlineColor(), 1);
    for (const SDL_Color& c : {fill, outline}) {
      for (Uint8 byte : {c.r, c.g, c.b, c.a}) key += std::to_string(byte) + ',';
    }
    key += std::to_string(outlinePixels);
    key += '\0';
  }
  key += text.text();
  if (auto it = texts.find(key); it != texts.end()) {
    it->second.lastFrame = frame;
    textsByUse.splice(textsByUse.begin(), textsByUse, it->second.place);
    return it->second.texture.get();
  }
  SurfacePtr surface = renderText(text, pixelSize, outlinePixels);
  TexturePtr texture = surface ? textureFrom(renderer, surface.get(), SDL_ScaleModeLinear) : nullptr;
  if (!texture) {
    display.trace().error("cannot draw the text \"" + text.text() + "\": " + TTF_GetError());
  }
  textsByUse.push_front(key);
  SDL_Texture* drawn = texture.get();
  texts.emplace(std::move(key), CachedText{std::move(texture), frame, textsByUse.begin()});
  return drawn;
}

SurfacePtr Painter::Impl::renderText(const Text& text, int pixelSize, int outlinePixels) {
  TTF_Font* font = display.fonts().font(text.font(), pixelSize);
  if (!font) return nullptr;  // the font library has said why
  if (outlinePixels == 0) {
    // White, so that the fill colour tints it like an image.
    return SurfacePtr(TTF_RenderUTF8_Blended(font, text.text().c_str(), SDL_Color{255, 255, 255, 255}));
  }
  TTF_Font* outlined = display.fonts().outlineFont(text.font(), pixelSize, outlinePixels);
  if (!outlined) return nullptr;
  const SDL_Color fill = vertexColor(text.fill(), 1), outline = vertexColor(text.outlineColor(), 1);
  SurfacePtr around(TTF_RenderUTF8_Blended(outlined, text.text().c_str(), outline));
  SurfacePtr face(TTF_RenderUTF8_Blended(font, text.text().c_str(), fill));
  if (!around || !face) return nullptr;
  // The letters sit inside their outline, the outline's width in from its edge.
  SDL_SetSurfaceBlendMode(face.get(), SDL_BLENDMODE_BLEND);
  SDL_Rect at{outlinePixels, outlinePixels, face->w, face->h};
  SDL_BlitSurface(face.get(), nullptr, around.get(), &at);
  return around;
}

void Painter::Impl::forgetOldTexts() {
  while (texts.size() > kMaxTextTextures) {
    auto it = texts.find(textsByUse.back());
    if (it->second.lastFrame == frame) break;  // the rest were drawn this frame too
    texts.erase(it);
    textsByUse.pop_back();
  }
}

}  // namespace engine
