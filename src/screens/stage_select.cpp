#include "screens/stage_select.h"

#include <string>

#include "app/game.h"
#include "app/language.h"
#include "app/screen_buttons.h"
#include "app/screen_parts.h"
#include "engine/runtime/engine.h"
#include "engine/widgets/scroll_view.h"
#include "screens/side_menu.h"

namespace vimbrel {
namespace {

// The strip's window runs from x 18 to x 462; the buttons lie 230 apart in
// its own frame, with 40 units to scroll past the last.
constexpr engine::ScrollViewDef kStrip{.left = 18, .top = 0, .width = 444, .height = 360, .marginAfter = 40};
constexpr float kFirstButtonX = 120, kButtonSpacing = 230, kButtonY = 210, kButtonSize = 206;
constexpr float kNameY = 150, kCounterY = 270;

// The button keeps a touch until it has moved more than the hand-over
// distance either way; then the strip scrolls with it, the button is let go
// (its rule hears the cancel) and does nothing more with it.
void addStageRule(Game& game, engine::DisplayObject& button, const engine::ScrollView& strip, int stage) {
  button.addTouchListener([strip](const engine::TouchEvent& e) { return strip.takesOver(e, engine::HandOver::AnyWay); });
  onEnded(game, button, [&game, scene = "stages.stage" + std::to_string(stage)] {
    game.engine.scenes().gotoScene(scene);
  });
}

// Each stage's button shows a scene of its own: stage 1 the ball on the ramp,
// stage 2 the spring pad, stage 3 the wrecking ball, stage 4 the barrel.
std::string stageButtonImage(int stage) {
  return stage == 1 ? "assets/stageSelect/stageButton.png"
                    : "assets/stageSelect/stageButton" + std::to_string(stage) + ".png";
}

}  // namespace

StageSelectScene::StageSelectScene(Game& game) : game_(game) {
  game_.engine.analytics().logEvent("Accessed Stage Select");
}

engine::Group& StageSelectScene::newScene() {
  auto& display = game_.engine.display();
  engine::Group& group = display.newGroup();
  display.setBackgroundColor(kSceneBackground);
  addBackground(display, group);
  engine::Image& overlay = addFrameOverlay(display, group);
  addTitle(display, group, tr("STAGE SELECT"), 50);

  const engine::ScrollView strip = engine::ScrollView::create(game_.engine, group, kStrip);
  engine::Group& content = *strip.content();
  for (int stage = 1; stage <= kStageCount; ++stage) {
    const float x = kFirstButtonX + kButtonSpacing * static_cast<float>(stage - 1);
    engine::Image& button = placeImage(display, content, stageButtonImage(stage).c_str(), kButtonSize, kButtonSize, x,
                                       kButtonY);
    blackText(display, content, fill(tr("STAGE {stage}"), {{"stage", std::to_string(stage)}}), x, kNameY, 20)
        .setMaxWidth(kButtonSize - 40);
    blackText(display, content,
              fill(tr("{entered}/{levels}"), {{"entered", std::to_string(game_.saveTable.stageUnlocked(stage))}, {"levels", "18"}}),
              x, kCounterY, 20);
    addStageRule(game_, button, strip, stage);
  }

  menuSideMenu(game_, group, "mainMenu");
  // The title and the side menu's arrow lie under the frame overlay, the
  // stage buttons above everything; an opened side menu goes above them.
  overlay.toFront();
  group.insert(*strip.window());
  return group;
}

}  // namespace vimbrel
