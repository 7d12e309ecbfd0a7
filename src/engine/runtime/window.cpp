#include "engine/runtime/window.h"

#include <SDL.h>

#include <vector>

#include "engine/display/display.h"
#include "engine/display/painter.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"

namespace engine {
namespace {
constexpr int kDefaultWidth = 960;
constexpr int kDefaultHeight = 720;
}  // namespace

Window::Window(Display& display, Input& input, std::optional<PixelSize> size)
    : display_(display), input_(input), size_(size) {}

Window::~Window() {
  painter_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
}

bool Window::open(std::string* error) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  const PixelSize size = size_.value_or(PixelSize{kDefaultWidth, kDefaultHeight});
  window_ = SDL_CreateWindow("Vimbrel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) {
    *error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    *error = std::string("cannot draw in the window: ") + SDL_GetError();
    return false;
  }
  painter_ = std::make_unique<Painter>(renderer_, display_);
  updateViewport();
  return true;
}

void Window::updateViewport() {
  int w = kDefaultWidth, h = kDefaultHeight;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  display_.setViewport(w, h);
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
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) updateViewport();
        break;
      case SDL_KEYDOWN:
        if (e.key.keysym.sym == SDLK_F11) {
          const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
          SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
          updateViewport();
        } else if (e.key.keysym.sym == SDLK_F2) {
          physics.setDebugDraw(!physics.debugDraw());  // outlines for designers
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
      case SDL_MOUSEMOTION: {
        if (e.type == SDL_MOUSEMOTION && !fingerDown_) break;
        if (e.type != SDL_MOUSEMOTION && e.button.button != SDL_BUTTON_LEFT) break;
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
        if (phase == TouchPhase::Ended && !fingerDown_) break;
        fingerDown_ = phase != TouchPhase::Ended;
        input_.push(phase, p.x, p.y);
        break;
      }
      default: break;
    }
  }
  return true;
}

void Window::draw(const Physics& physics) {
  painter_->draw();
  if (physics.debugDraw()) drawPhysicsOutlines(physics);
  SDL_RenderPresent(renderer_);
}

}  // namespace engine
