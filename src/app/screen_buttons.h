// Small pieces the screens and menus share: placing an image, and the touch rule
// of a button, which acts when a touch on it reaches its "ended" phase.
#pragma once

#include <utility>

#include "engine/display/display.h"

namespace vimbrel {

/// An image of this size centred at x, y in `into`.
inline engine::Image& placeImage(engine::Display& display, engine::Group& into, const char* path, float width,
                                 float height, float x, float y) {
  engine::Image& image = display.newImage(into, path, width, height);
  image.setPosition(x, y);
  return image;
}

/// Runs `action` when a touch on `button` ends; the button consumes every phase.
template <class Action>
void onEnded(engine::DisplayObject& button, Action action) {
  button.addTouchListener([action = std::move(action)](const engine::TouchEvent& e) {
    if (e.phase == engine::TouchPhase::Ended) action();
    return true;
  });
}

/// A black text centred at x, y in the game's font.
engine::Text& blackText(engine::Display& display, engine::Group& into, const std::string& text, float x, float y,
                        float size);

}  // namespace vimbrel
