// The game's window: an SDL window and renderer, letterboxed, with the mouse
// as a finger. It draws only when the picture changed (or the system asks),
// opens where it was left, and keeps the picture whole in and out of full
// screen, with or without a window manager.
//
// It draws with the graphics card's renderer, unless the driver behind that
// renderer draws on the processor (Mesa's llvmpipe, for one): then with
// SDL's software renderer into the window's own pixels, sending the screen
// only the rectangles that changed, which costs the processor a fraction of
// what the driver's full frames do. It asks the driver once, as the first
// run's window closes (that run draws in its own pixels), and keeps the
// answer with the window's place; a renderer named in SDL_RENDER_DRIVER
// stands. Engine-internal.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/runtime/options.h"
#include "engine/runtime/window_placement.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_WindowEvent;
struct SDL_KeyboardEvent;
union SDL_Event;

namespace engine {

class Display;
class Input;
class Keys;
class Painter;
class Physics;
class Trace;

class Window final {
 public:
  /// `size`: the window's first size in pixels, before any placement kept in
  /// `placementFile`; without either, the default size in the middle.
  Window(Display& display, Input& input, Keys& keys, Trace& trace, std::optional<PixelSize> size,
         std::filesystem::path placementFile);
  /// Keeps where the window was left.
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  /// The icon the window shows from when it opens (a PNG file).
  void setIcon(std::filesystem::path icon) { icon_ = std::move(icon); }
  bool open(std::string* error);
  /// Handles the window's events; false once the player closed the window.
  bool poll(Physics& physics);
  /// The frame, with the physics shapes outlined over it when asked for;
  /// nothing when the picture is the one already shown.
  void draw(const Physics& physics);

 private:
  // How the window draws: in its own pixels, or through a graphics card's
  // renderer (and then made for OpenGL from the start).
  struct Drawing {
    bool software = false;
    bool forOpenGl = false;
  };
  WindowPlacement placeToOpen();
  Drawing chooseDrawing();
  bool createWindow(const WindowPlacement& place, bool forOpenGl);
  void showIcon();
  void onWindowEvent(const SDL_WindowEvent& e);
  void onKeyDown(const SDL_KeyboardEvent& e, Physics& physics);
  void onMouse(const SDL_Event& e);
  bool createRenderer(bool software);
  // Asks OpenGL's driver how it draws, for the next runs, if no earlier run
  // did: the better part of a tenth of a second, spent as the window closes.
  void askOpenGlDriver();
  bool openSoftware();
  void present(bool outlined);
  void updateViewport();
  void toggleFullscreen();
  void rememberWindowed();
  void drawPhysicsOutlines(const Physics& physics);

  Display& display_;
  Input& input_;
  Keys& keys_;
  Trace& trace_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<Painter> painter_;
  bool fingerDown_ = false;
  std::optional<PixelSize> size_;
  std::filesystem::path placementFile_;
  std::filesystem::path icon_;
  // The size and place of the window while it is not full screen.
  WindowPlacement windowed_;
  bool fullscreen_ = false;
  // The title the window shows: the theme's.
  std::string shownTitle_;
  // Whether the screen shows the painter's last frame, so that a frame with
  // the same draw list is not drawn.
  bool shownCurrent_ = false;
  // Drawing into the window's pixels: the screen is sent the damage, or all
  // of them when the outlines or the system took the picture.
  bool sendsDamage_ = false;
  bool sendWhole_ = true;
  // What OpenGL's driver said it is, kept with the window's place, and
  // whether to ask it as the window closes.
  std::string openGlRenderer_;
  bool askOpenGl_ = false;
};

}  // namespace engine
