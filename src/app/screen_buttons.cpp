#include "app/screen_buttons.h"

#include <memory>

#include "app/game.h"
#include "engine/input/input.h"
#include "engine/runtime/engine.h"

namespace vimbrel {
namespace {

// A pressed control is darker by this factor; a small glyph standing for an
// unseen control swells by this much instead of shrinking.
constexpr float kPressedShade = 0.72f;
constexpr float kSwell = 1.35f;

}  // namespace

void PressedLook::show(engine::DisplayObject& object, bool pressed) {
  if (pressed == saved_.has_value()) return;
  if (pressed) {
    saved_ = Unpressed{object.fill(), object.xScale(), object.yScale()};
    const engine::Color& c = saved_->fill;
    object.setFillColor({c.r * kPressedShade, c.g * kPressedShade, c.b * kPressedShade, c.a});
    object.setScale(saved_->xScale * scale_, saved_->yScale * scale_);
  } else {
    object.setFillColor(saved_->fill);
    object.setScale(saved_->xScale, saved_->yScale);
    saved_.reset();
  }
}

void onEnded(Game& game, engine::DisplayObject& button, std::function<void()> action,
             std::vector<engine::Handle<engine::DisplayObject>> looks) {
  const bool standIns = !looks.empty();
  if (!standIns) looks.push_back(button.handle());
  struct Press {
    std::vector<engine::Handle<engine::DisplayObject>> looks;
    std::vector<PressedLook> shown;
    void show(bool pressed) {
      for (std::size_t i = 0; i < looks.size(); ++i) {
        if (engine::DisplayObject* o = looks[i].get()) shown[i].show(*o, pressed);
      }
    }
  };
  auto press = std::make_shared<Press>();
  press->shown.resize(looks.size(), standIns ? PressedLook(kSwell) : PressedLook());
  press->looks = std::move(looks);
  const engine::Handle<engine::DisplayObject> self = button.handle();
  button.addTouchListener([&game, self, press, action = std::move(action)](const engine::TouchEvent& e) {
    engine::DisplayObject* b = self.get();
    if (!b) return true;
    // The hit test of the unpressed size, so a press does not shrink the
    // target; the finger's margin beside it counts as on it.
    auto on = [&] {
      press->show(false);
      return game.engine.input().touches(*b, {e.x, e.y});
    };
    switch (e.phase) {
      case engine::TouchPhase::Began:
        // The rest of this touch comes here, so a finger sliding off is seen.
        game.engine.input().setFocus(b, e.id);
        press->show(true);
        break;
      case engine::TouchPhase::Moved: press->show(on()); break;
      case engine::TouchPhase::Ended:
        if (on()) {
          game.sound.buttonPress();
          action();
        }
        break;
      case engine::TouchPhase::Cancelled: press->show(false); break;
    }
    return true;
  });
}

engine::Text& blackText(engine::Display& display, engine::Group& into, const std::string& text, float x, float y,
                        float size) {
  engine::Text& label = display.newText(into, text, x, y, kFontName, size);
  label.setFillColor({0, 0, 0, 1});
  return label;
}

}  // namespace vimbrel
