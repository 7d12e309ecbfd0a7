#include "engine/runtime/window.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

#include "engine/display/display.h"
#include "engine/display/painter.h"
#include "engine/input/input.h"
#include "engine/input/keys.h"
#include "engine/physics/physics.h"
#include "engine/trace/trace.h"

namespace engine {
namespace {
constexpr int kDefaultWidth = 960;
constexpr int kDefaultHeight = 720;

// Whether a placement's window would show on one of the screens at all.
bool onSomeScreen(const WindowPlacement& p) {
  const SDL_Rect window{p.x, p.y, p.width, p.height};
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect bounds, common;
    if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_IntersectRect(&window, &bounds, &common) &&
        common.w >= 100 && common.h >= 100) {
      return true;
    }
  }
  return false;
}

// Drivers of OpenGL that draw on the processor, by the names they give.
constexpr std::string_view kProcessorRenderers[] = {"llvmpipe", "softpipe", "Software Rasterizer", "SWR",
                                                    "GDI Generic"};

// The name OpenGL's driver gives for a window made for OpenGL, from a
// context made for the question alone (cheaper than a renderer, which also
// builds its shaders); empty when there is no OpenGL.
std::string openGlRendererName(SDL_Window* window) {
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) return "";
  using GetString = const unsigned char* (*)(unsigned int);
  constexpr unsigned int kGlRenderer = 0x1F01;  // GL_RENDERER
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
  std::string out = name ? std::string(reinterpret_cast<const char*>(name)) : "";
  SDL_GL_MakeCurrent(window, nullptr);
  SDL_GL_DeleteContext(context);
  return out;
}

bool drawsOnProcessor(std::string_view rendererName) {
  return std::any_of(std::begin(kProcessorRenderers), std::end(kProcessorRenderers),
                     [&](std::string_view known) { return rendererName.find(known) != std::string_view::npos; });
}

}  // namespace

Window::Window(Display& display, Input& input, Keys& keys, Trace& trace, std::optional<PixelSize> size,
               std::filesystem::path placementFile)
    : display_(display),
      input_(input),
      keys_(keys),
      trace_(trace),
      size_(size),
      placementFile_(std::move(placementFile)) {}

Window::~Window() {
  std::optional<WindowPlacement> left;
  if (window_ && !placementFile_.empty()) {
    if (!fullscreen_) rememberWindowed();
    left = windowed_;
    left->fullscreen = fullscreen_;
  }
  painter_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (left) {
    // The window is gone from the screen: the question costs nobody a frame.
    askOpenGlDriver();
    left->openGlRenderer = openGlRenderer_;
    std::string error;
    if (!saveWindowPlacement(placementFile_, *left, &error)) trace_.error("the window's place is not kept: " + error);
  }
}

bool Window::open(std::string* error) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  // The placement kept also holds what OpenGL's driver said, which the choice of renderer reads.
  const WindowPlacement place = placeToOpen();
  shownTitle_ = display_.theme().title;
  const Drawing drawing = chooseDrawing();
  if (!createWindow(place, drawing.forOpenGl)) {
    *error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  showIcon();
  if (!createRenderer(drawing.software)) {
    *error = std::string("cannot draw in the window: ") + SDL_GetError();
    return false;
  }
  painter_ = std::make_unique<Painter>(renderer_, display_);
  rememberWindowed();
  if (place.fullscreen) toggleFullscreen();
  updateViewport();
  return true;
}

// A size asked for on the command line wins; then where the window was left.
WindowPlacement Window::placeToOpen() {
  WindowPlacement place{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kDefaultWidth, kDefaultHeight, false};
  std::optional<WindowPlacement> kept;
  if (!placementFile_.empty()) {
    std::string placementError;
    kept = loadWindowPlacement(placementFile_, &placementError);
    if (!kept && !placementError.empty()) trace_.error("the window opens in the middle: " + placementError);
  }
  if (kept) openGlRenderer_ = kept->openGlRenderer;
  if (size_) {
    place.width = size_->width;
    place.height = size_->height;
  } else if (kept) {
    if (onSomeScreen(*kept)) {
      place = *kept;
    } else {
      place.width = kept->width;
      place.height = kept->height;
      place.fullscreen = kept->fullscreen;
    }
  }
  return place;
}

// A renderer named stands. Otherwise the window draws in its own pixels
// until OpenGL's driver has said it is a graphics card's (asked as the
// first run's window closes): loading OpenGL would cost the first frame a
// tenth of a second, and a driver that draws on the processor costs every
// later frame several times what its own pixels do.
Window::Drawing Window::chooseDrawing() {
  const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
#ifdef __EMSCRIPTEN__
  // A page's canvas holds one WebGL context, which the renderer takes.
  static_cast<void>(asked);
  return {.software = false, .forOpenGl = false};
#else
  const bool software = asked ? SDL_strcasecmp(asked, "software") == 0
                              : openGlRenderer_.empty() || drawsOnProcessor(openGlRenderer_);
  askOpenGl_ = !asked && openGlRenderer_.empty();
  // A window for a graphics card's renderer is made for OpenGL at once, as
  // SDL would otherwise make it again for its renderer.
  return {.software = software, .forOpenGl = !software && !asked};
#endif
}

bool Window::createWindow(const WindowPlacement& place, bool forOpenGl) {
  constexpr Uint32 kFlags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (forOpenGl) {
    window_ = SDL_CreateWindow(shownTitle_.c_str(), place.x, place.y, place.width, place.height,
                               kFlags | SDL_WINDOW_OPENGL);
  }
  if (!window_) window_ = SDL_CreateWindow(shownTitle_.c_str(), place.x, place.y, place.width, place.height, kFlags);
  return window_ != nullptr;
}

// A missing icon is a diagnostic; the window opens without one.
void Window::showIcon() {
  if (icon_.empty()) return;
  if (SDL_Surface* icon = IMG_Load(icon_.c_str())) {
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
  } else {
    trace_.error("the window's icon " + icon_.string() + " cannot be read: " + IMG_GetError());
  }
}

bool Window::createRenderer(bool software) {
  if (software && openSoftware()) return true;
  // No pixels of its own to draw in (a display without them): the
  // renderers SDL has, the graphics card's first; nothing left to ask.
  askOpenGl_ = false;
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  return renderer_ != nullptr;
}

void Window::askOpenGlDriver() {
  if (!askOpenGl_) return;
  askOpenGl_ = false;
  // A window of its own that never shows.
  SDL_Window* question = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!question) return;  // no OpenGL: asked again next run, at the same cost
  openGlRenderer_ = openGlRendererName(question);
  SDL_DestroyWindow(question);
  if (!openGlRenderer_.empty() && !drawsOnProcessor(openGlRenderer_)) {
    trace_.info("the window draws with the graphics card (" + openGlRenderer_ + ") from the next start on");
  }
}

bool Window::openSoftware() {
  // The window's pixels themselves, not a texture of a graphics card's
  // renderer standing in for them; a player's own setting stands.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  sendsDamage_ = renderer_ != nullptr && SDL_GetWindowSurface(window_) != nullptr;
  sendWhole_ = true;
  return renderer_ != nullptr;
}

void Window::rememberWindowed() {
  SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
  SDL_GetWindowSize(window_, &windowed_.width, &windowed_.height);
}

void Window::toggleFullscreen() {
  if (!fullscreen_) {
    rememberWindowed();
    // Without a window manager nobody makes the window as large as the
    // screen, or puts it on the screen's corner: it asks for both itself.
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &bounds) == 0) {
      SDL_SetWindowPosition(window_, bounds.x, bounds.y);
      SDL_SetWindowSize(window_, bounds.w, bounds.h);
    }
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    fullscreen_ = true;
  } else {
    SDL_SetWindowFullscreen(window_, 0);
    SDL_SetWindowSize(window_, windowed_.width, windowed_.height);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    fullscreen_ = false;
  }
  updateViewport();
}

void Window::updateViewport() {
  int w = kDefaultWidth, h = kDefaultHeight;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  if (w != display_.pixelWidth() || h != display_.pixelHeight()) display_.setViewport(w, h);
}

void Window::drawPhysicsOutlines(const Physics& physics) {
  // Static shapes green, moving ones red, sleeping ones grey, sensors blue.
  std::vector<SDL_FPoint> line;
  physics.forEachShapeOutline([&](const ShapeOutline& shape) {
    if (shape.sensor) {
      SDL_SetRenderDrawColor(renderer_, 40, 90, 230, 255);
    } else if (shape.type == BodyType::Static) {
      SDL_SetRenderDrawColor(renderer_, 30, 160, 60, 255);
    } else if (!shape.awake) {
      SDL_SetRenderDrawColor(renderer_, 120, 120, 120, 255);
    } else {
      SDL_SetRenderDrawColor(renderer_, 220, 40, 40, 255);
    }
    line.clear();
    for (const Point& p : shape.points) {
      const Point px = display_.toPixels(p);
      line.push_back({px.x, px.y});
    }
    if (line.empty()) return;
    line.push_back(line.front());
    if (shape.isCircle) {  // a spoke shows how far it has turned
      const Point c = display_.toPixels(shape.centre), r = display_.toPixels(shape.rim);
      SDL_RenderDrawLineF(renderer_, c.x, c.y, r.x, r.y);
    }
    SDL_RenderDrawLinesF(renderer_, line.data(), static_cast<int>(line.size()));
  });
}

bool Window::poll(Physics& physics) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT: return false;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        // The renderer lost what its target textures held: the kept layer too.
        painter_->forgetLayer();
        shownCurrent_ = false;
        sendWhole_ = true;
        break;
      case SDL_WINDOWEVENT: onWindowEvent(e.window); break;
      case SDL_KEYDOWN: onKeyDown(e.key, physics); break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
      case SDL_MOUSEMOTION: onMouse(e); break;
      default: break;
    }
  }
  // The renderer's size can change without an event (full screen without a
  // window manager): the letterbox always follows what the renderer has.
  updateViewport();
  // The game hands its theme after the window opened, before the first frame.
  if (display_.theme().title != shownTitle_) {
    shownTitle_ = display_.theme().title;
    SDL_SetWindowTitle(window_, shownTitle_.c_str());
  }
  return true;
}

void Window::onWindowEvent(const SDL_WindowEvent& e) {
  if (e.event == SDL_WINDOWEVENT_SIZE_CHANGED) updateViewport();
  // Whatever covered the window took its picture: draw it again.
  if (e.event == SDL_WINDOWEVENT_EXPOSED || e.event == SDL_WINDOWEVENT_SHOWN ||
      e.event == SDL_WINDOWEVENT_RESTORED || e.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
    shownCurrent_ = false;
    sendWhole_ = true;
  }
  if ((e.event == SDL_WINDOWEVENT_MOVED || e.event == SDL_WINDOWEVENT_SIZE_CHANGED) && !fullscreen_) {
    rememberWindowed();
  }
}

// F11 and F2 are the window's own; every other key goes to the game, once a press.
void Window::onKeyDown(const SDL_KeyboardEvent& e, Physics& physics) {
  if (e.keysym.sym == SDLK_F11 && e.repeat == 0) {
    toggleFullscreen();
  } else if (e.keysym.sym == SDLK_F2) {
    physics.setDebugDraw(!physics.debugDraw());  // outlines for designers
  } else if (!e.repeat) {
    KeyPress press;
    press.key = SDL_GetKeyName(e.keysym.sym);
    std::transform(press.key.begin(), press.key.end(), press.key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Cmd on a Mac does what Ctrl does elsewhere.
    press.ctrl = (e.keysym.mod & (KMOD_CTRL | KMOD_GUI)) != 0;
    press.shift = (e.keysym.mod & KMOD_SHIFT) != 0;
    if (!press.key.empty()) keys_.push(std::move(press));
  }
}

// The left button is the finger: down, moved while down, up.
void Window::onMouse(const SDL_Event& e) {
  if (e.type == SDL_MOUSEMOTION && !fingerDown_) return;
  if (e.type != SDL_MOUSEMOTION && e.button.button != SDL_BUTTON_LEFT) return;
  // Mouse coordinates are in window points; the renderer may have more pixels.
  int ww = 1, wh = 1, pw = 1, ph = 1;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GetRendererOutputSize(renderer_, &pw, &ph);
  const int mx = e.type == SDL_MOUSEMOTION ? e.motion.x : e.button.x;
  const int my = e.type == SDL_MOUSEMOTION ? e.motion.y : e.button.y;
  const Point p = display_.toContent(mx * static_cast<float>(pw) / ww, my * static_cast<float>(ph) / wh);
  const TouchPhase phase = e.type == SDL_MOUSEBUTTONDOWN ? TouchPhase::Began
                           : e.type == SDL_MOUSEBUTTONUP ? TouchPhase::Ended
                                                         : TouchPhase::Moved;
  if (phase == TouchPhase::Ended && !fingerDown_) return;
  fingerDown_ = phase != TouchPhase::Ended;
  input_.push(phase, p.x, p.y);
}

void Window::draw(const Physics& physics) {
  // One walk of the tree tells whether anything changed and what to draw.
  const bool changed = painter_->collect();
  // The outlines follow the bodies, which the tree does not tell of.
  const bool outlined = physics.debugDraw();
  if (!outlined && !changed && shownCurrent_) return;
  painter_->draw();
  if (outlined) drawPhysicsOutlines(physics);
  present(outlined);
  shownCurrent_ = !outlined;
}

void Window::present(bool outlined) {
  if (!sendsDamage_) {
    SDL_RenderPresent(renderer_);
    return;
  }
  // The software renderer draws into the window's pixels once flushed; the
  // screen is sent what changed since the last frame.
  SDL_RenderFlush(renderer_);
  if (sendWhole_ || outlined || painter_->damagedWhole()) {
    SDL_UpdateWindowSurface(window_);
  } else if (const auto& damage = painter_->damage(); !damage.empty()) {
    std::vector<SDL_Rect> rects;
    rects.reserve(damage.size());
    for (const PixelRect& r : damage) rects.push_back({r.x, r.y, r.width, r.height});
    SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
  }
  // The outlines are not the painter's: the frame after them is sent whole.
  sendWhole_ = outlined;
}

}  // namespace engine
