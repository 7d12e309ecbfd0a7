#include "app/screen_buttons.h"

#include "app/game.h"

namespace vimbrel {

engine::Text& blackText(engine::Display& display, engine::Group& into, const std::string& text, float x, float y,
                        float size) {
  engine::Text& label = display.newText(into, text, x, y, kFontName, size);
  label.setFillColor({0, 0, 0, 1});
  return label;
}

}  // namespace vimbrel
