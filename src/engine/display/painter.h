// The painter: draws the display tree with an SDL renderer, the stage in the
// letterbox of the display's viewport and the whole target cleared to the
// background colour first. It decides nothing; it draws what the tree holds.
// Engine-internal: the game never sees it.
// Depends on: display, SDL2, SDL_image, SDL_ttf (in the .cpp only).
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

struct SDL_Renderer;

namespace engine {

class Display;

/// A rectangle of the target, in whole pixels.
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PixelRect&) const = default;
};

class Painter final {
 public:
  /// Whether what did not change is kept between frames (the same pixels
  /// either way; the whole drawing serves tests and benchmarks to compare).
  enum class Layering { StillFirst, Whole };

  /// Draws with this renderer, which must outlive the painter; the display's
  /// viewport must be the size of the renderer's target.
  Painter(SDL_Renderer* renderer, Display& display, Layering layering = Layering::StillFirst);
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  /// Flattens the tree into this frame's list of draw commands; false when
  /// the list is the one drawn last, at the same size and background, so
  /// that drawing it would change no pixel.
  bool collect();
  /// Clears the whole target with the background colour and draws the stage
  /// (the list collect() made, or a fresh one when it was not called since
  /// the last draw).
  void draw();
  /// Where the last draw changed pixels against the draw before it: a few
  /// rectangles, or the whole target (after a change of size or background,
  /// at the first draw, and where the changes cover most of it).
  const std::vector<PixelRect>& damage() const;
  /// Whether damage() is the whole target.
  bool damagedWhole() const;
  /// Drops the kept layer: after the renderer lost its target textures.
  void forgetLayer();
  /// How many of the last frame's objects came from the kept layer, and how
  /// many it drew in all (for tests and benchmarks).
  std::size_t keptObjects() const;
  std::size_t drawnObjects() const;

 private:
  // Textures belong to one renderer, so the caches of images and rendered
  // texts live here, out of sight of the header.
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
