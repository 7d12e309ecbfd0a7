#include "engine/display/screenshot.h"

#include <SDL.h>
#include <SDL_image.h>

#include <memory>

#include "engine/display/display.h"
#include "engine/display/painter.h"

namespace engine {
namespace {

struct SurfaceDeleter {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
struct RendererDeleter {
  void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
};

}  // namespace

bool saveScreenshot(Display& display, const std::filesystem::path& file, std::string* error) {
  auto fail = [&](const std::string& what) {
    if (error) *error = "cannot save the screenshot " + file.string() + ": " + what + SDL_GetError();
    return false;
  };
  // Always the software renderer on a surface of our own: the window's
  // renderer may be a graphics card's, whose pixels differ from machine to machine.
  std::unique_ptr<SDL_Surface, SurfaceDeleter> surface(
      SDL_CreateRGBSurfaceWithFormat(0, display.pixelWidth(), display.pixelHeight(), 32, SDL_PIXELFORMAT_ARGB8888));
  if (!surface) return fail("no memory for the frame: ");
  {
    // Declared after the surface, so it lets go of the surface first.
    std::unique_ptr<SDL_Renderer, RendererDeleter> renderer(SDL_CreateSoftwareRenderer(surface.get()));
    if (!renderer) return fail("no software renderer: ");
    Painter painter(renderer.get(), display);
    painter.draw();
    // The renderer queues its drawing; have it land in the surface now.
    SDL_RenderFlush(renderer.get());
  }
  if (IMG_SavePNG(surface.get(), file.string().c_str()) != 0) return fail("");
  return true;
}

}  // namespace engine
