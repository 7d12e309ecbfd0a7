// Small pieces the screens and menus share: placing an image, and the touch rule
// of a control: it shows itself pressed while the finger is on it, goes back
// when the finger slides off, and acts, with the button cue, when the touch
// ends on it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/display/display.h"

namespace vimbrel {

class Game;

/// An image of this size centred at x, y in `into`.
inline engine::Image& placeImage(engine::Display& display, engine::Group& into, const char* path, float width,
                                 float height, float x, float y) {
  engine::Image& image = display.newImage(into, path, width, height);
  image.setPosition(x, y);
  return image;
}

/// The pressed look of one control: a little smaller and darker while
/// pressed, exactly as it was once released. Pressing twice, or releasing
/// what is not pressed, changes nothing.
class PressedLook final {
 public:
  /// `scale`: how much smaller (below 1) or larger a pressed control is drawn.
  explicit PressedLook(float scale = 0.93f) : scale_(scale) {}
  void show(engine::DisplayObject& object, bool pressed);
  bool pressed() const { return saved_.has_value(); }

 private:
  struct Unpressed {
    engine::Color fill;
    float xScale = 1, yScale = 1;
  };
  float scale_;
  std::optional<Unpressed> saved_;
};

/// The rule of a control: pressed look while the finger is on it, the button
/// cue and `action` when a touch ends on it. `looks` are what show the press
/// when the control itself is not seen (the pause control's arrows, which
/// swell while pressed); the control consumes every phase.
void onEnded(Game& game, engine::DisplayObject& button, std::function<void()> action,
             std::vector<engine::Handle<engine::DisplayObject>> looks = {});

/// A black text centred at x, y in the game's font.
engine::Text& blackText(engine::Display& display, engine::Group& into, const std::string& text, float x, float y,
                        float size);

}  // namespace vimbrel
