// The game's window: an SDL window and renderer, letterboxed, with the mouse
// as a finger. Engine-internal.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/runtime/options.h"

struct SDL_Window;
struct SDL_Renderer;

namespace engine {

class Display;
class Input;
class Painter;
class Physics;

class Window final {
 public:
  /// `size`: the window's first size in pixels; the default when none.
  Window(Display& display, Input& input, std::optional<PixelSize> size = std::nullopt);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  bool open(std::string* error);
  /// Handles the window's events; false once the player closed the window.
  bool poll(Physics& physics);
  /// The frame, with the physics shapes outlined over it when asked for.
  void draw(const Physics& physics);

 private:
  void updateViewport();
  void drawPhysicsOutlines(const Physics& physics);

  Display& display_;
  Input& input_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<Painter> painter_;
  bool fingerDown_ = false;
  std::optional<PixelSize> size_;
};

}  // namespace engine
