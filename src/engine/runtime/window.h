// The game's window: an SDL window and renderer, letterboxed, with the mouse
// as a finger. Engine-internal.
#pragma once

#include <memory>
#include <string>

struct SDL_Window;
struct SDL_Renderer;

namespace engine {

class Display;
class Input;
class Painter;
class Physics;

class Window final {
 public:
  Window(Display& display, Input& input);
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
};

}  // namespace engine
