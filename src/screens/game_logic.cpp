#include "screens/game_logic.h"

#include <iterator>
#include <memory>
#include <string>

#include "app/game.h"
#include "app/screen_buttons.h"
#include "engine/runtime/engine.h"
#include "play/level_catalogue.h"

namespace vimbrel {
namespace {

constexpr float kButtonWidth = 55, kButtonHeight = 49;
constexpr float kIconWidth = 10, kIconHeight = 26;
// The row of men lies under the button, its slots 10 apart from 25 units
// left of the button's centre.
constexpr float kIconRowBelow = 38;

float slotX(float x, int slot) { return x + 10.0f * static_cast<float>(slot) - 35; }

// A locked level answers a touch by shaking its lock: left, right, left, home.
constexpr float kShakeOffsets[] = {-5, 5, -4, 3, 0};
constexpr double kShakeStepMs = 50;

void shakeStep(Game& game, engine::Handle<engine::DisplayObject> target, float homeX, std::size_t step,
               std::shared_ptr<bool> shaking) {
  engine::DisplayObject* button = target.get();
  if (!button) return;
  if (step == std::size(kShakeOffsets)) {
    *shaking = false;
    return;
  }
  game.engine.transitions().to(*button, {.timeMs = kShakeStepMs, .x = homeX + kShakeOffsets[step],
                                         .onComplete = [&game, target, homeX, step, shaking] {
                                           shakeStep(game, target, homeX, step + 1, shaking);
                                         }});
}

void shakeWhenTouched(Game& game, engine::DisplayObject& button) {
  const engine::Handle<engine::DisplayObject> target = button.handle();
  const float homeX = button.x();
  auto shaking = std::make_shared<bool>(false);
  button.addTouchListener([&game, target, homeX, shaking](const engine::TouchEvent& e) {
    // A touch during a shake does not start a second one from off its place.
    if (e.phase == engine::TouchPhase::Ended && !*shaking) {
      *shaking = true;
      shakeStep(game, target, homeX, 0, shaking);
    }
    return true;
  });
}

}  // namespace

void GameLogic::levelSelect(engine::Group& group, const LevelEntry& entry, float x, float y, int stage) {
  if (!announced_) {
    announced_ = true;
    game_.engine.analytics().logEvent("Accessed Stage Select");
  }
  auto& display = game_.engine.display();
  if (!entry.unlocked) {
    shakeWhenTouched(game_, placeImage(display, group, "assets/stages/level-locked.png", kButtonWidth, kButtonHeight, x, y));
    return;
  }
  engine::Image& button =
      placeImage(display, group, "assets/stages/level-unlocked.png", kButtonWidth, kButtonHeight, x, y);
  blackText(display, group, std::to_string(entry.number), x, y + 10, 20);

  // Stage 4 never tells how many men its levels ask for.
  if (stage < 4) {
    for (int s = 1; s <= entry.toSelect - entry.correctSelected; ++s) {
      placeImage(display, group, "assets/stages/man-uncomplete.png", kIconWidth, kIconHeight, slotX(x, s),
                 y + kIconRowBelow)
          .toFront();
    }
  }
  for (int s = 1; s <= entry.correctSelected; ++s) {
    placeImage(display, group, "assets/stages/man-complete.png", kIconWidth, kIconHeight, slotX(x, s),
               y + kIconRowBelow);
  }

  const int level = entry.number + kLevelsPerStage * (stage - 1);
  Game& game = game_;
  onEnded(game, button, [&game, level] {
    // The tips switch is read at the touch: true means the tutorial is off.
    if (level == 1 && !game.saveTable.tips.boolean) {
      game.engine.scenes().gotoScene("tips");
      return;
    }
    game.engine.analytics().logEvent("Accessed Level" + std::to_string(level));
    game.engine.scenes().gotoScene(levelSceneName(level));
  });
}

}  // namespace vimbrel
