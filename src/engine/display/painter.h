// The painter: draws the display tree with an SDL renderer, the stage in the
// letterbox of the display's viewport and the whole target cleared to the
// background colour first. It decides nothing; it draws what the tree holds.
// Engine-internal: the game never sees it.
// Depends on: display, SDL2, SDL_image, SDL_ttf (in the .cpp only).
#pragma once

#include <cstddef>
#include <memory>

struct SDL_Renderer;

namespace engine {

class Display;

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

  /// Clears the whole target with the background colour and draws the stage.
  void draw();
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
