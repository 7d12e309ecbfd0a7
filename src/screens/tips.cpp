/*
 * Runs a chain of steps driven by touches and by the ends of animations. showStep builds a step's
 * controls and lines, listen waits for a touch, and advance stops listening, moves the controls
 * away and has the end of that move show the next step and listen again. step_ links them:
 * showStep raises it, so in advance it already names the step to come. Controls are kept as
 * handles, because later steps animate objects that earlier ones made.
 */
#include "screens/tips.h"

#include <functional>
#include <optional>
#include <string>

#include "app/game.h"
#include "app/language.h"
#include "app/screen_buttons.h"
#include "app/screen_parts.h"
#include "engine/input/input.h"
#include "engine/runtime/engine.h"
#include "play/add_menu.h"
#include "services/ultimate_interactions.h"

namespace vimbrel {
namespace {

constexpr float kCentreX = 240, kCentreY = 180;
constexpr double kGuardMs = 100;
constexpr double kMoveMs = 500;
// Nearly invisible: the alpha at which the floor and the ball start, and at which the lines, the
// ring and the shade end.
constexpr float kFaded = 0.01f;
// The explanation lines, one under the other in the lower part of the screen.
constexpr float kFirstLineY = 252, kLineSpacing = 22, kLineSize = 15;

void set(engine::Handle<engine::DisplayObject>& handle, engine::DisplayObject& object) { handle = object.handle(); }

// Moves or fades an object over 500 ms; nothing when it is gone.
void animate(Game& game, const engine::Handle<engine::DisplayObject>& target, std::optional<float> x,
             std::optional<float> y, std::optional<float> alpha, std::function<void()> onComplete = nullptr) {
  // When the target is gone, onComplete does not run either, so whatever was to follow the move
  // does not happen.
  engine::DisplayObject* object = target.get();
  if (!object) return;
  engine::TransitionDef def;
  def.timeMs = kMoveMs;
  def.easing = engine::Easing::OutSine;
  def.x = x;
  def.y = y;
  def.alpha = alpha;
  def.onComplete = std::move(onComplete);
  game.engine.transitions().to(*object, std::move(def));
}

}  // namespace

TipsScene::TipsScene(Game& game) : game_(game) {
  game_.saveTable.achievement("tutorial") = true;
  game_.saveTheTable();
  game_.ultimateInteractions.checkAcheivements();
}

engine::Group& TipsScene::newScene() {
  auto& display = game_.engine.display();
  engine::Group& group = display.newGroup();
  group_ = group.groupHandle();
  for (auto& texts : texts_) texts = display.newGroup(&group).groupHandle();
  step_ = 1;

  addBackground(display, group);
  game_.addMenu.addAdjustments(group);
  engine::Image& shade =
      placeImage(display, group, "assets/in-gameMenu/mainBackground.png", 480, 360, kCentreX, kCentreY);
  shade.setAlpha(0.8f);
  set(shade_, shade);

  showStep(1);
  // A touch that was on its way when the tutorial came up must not skip step 1.
  game_.engine.timers().after(kGuardMs, [this] { listen(); });
  // The text groups were made before the background and the shade; inserting them again lifts them
  // above both.
  for (auto& texts : texts_) {
    if (engine::Group* g = texts.get()) group.insert(*g);
  }
  return group;
}

engine::Text& TipsScene::addLine(int k, const std::string& text, int line) {
  engine::Text& t = game_.engine.display().newText(*texts_[k - 1].get(), text, kCentreX,
                                                    kFirstLineY + kLineSpacing * static_cast<float>(line), kFontName,
                                                    kLineSize);
  t.setFillColor(kTitleColor);  // yellow on the dark shade
  t.setMaxWidth(460);
  return t;
}

void TipsScene::showStep(int k) {
  engine::Group* group = group_.get();
  if (!group) return;
  // The previous step's lines have only been faded by advance; here they are removed. Step 1 has
  // none before it.
  if (k > 1) {
    if (engine::Group* previous = texts_[k - 2].get()) previous->clear();
  }
  // newScene sets step_ to 1 before showStep(1), so it is 2 while step 1 is shown and 6 while step
  // 5 is.
  ++step_;
  auto& display = game_.engine.display();
  auto image = [&](const char* path, float w, float h, float x, float y) -> engine::Image& {
    return placeImage(display, *group, path, w, h, x, y);
  };
  switch (k) {
    case 1:
      set(menIcon_, image("assets/sideMenu/menuMan.png", 17.5f, 47.25f, kCentreX, kCentreY));
      addLine(1, tr("- Amount of people selectable in the level"), 0);
      break;
    case 2: {
      set(basket_, image("assets/sideMenu/shop.png", 61.62162162162162f, 54.86486486486486f, kCentreX, kCentreY));
      set(heart_, image("assets/sideMenu/menuHeart.png", 15.2f, 13.533333333333333f, kCentreX, 168));
      engine::Text& lives =
          blackText(display, *group, std::to_string(game_.saveTable.lives.number), kCentreX, 188, 12);
      set(livesCount_, lives);
      addLine(2, tr("- Click to purchase lives and hints"), 0);
      break;
    }
    case 3: {
      engine::Image& start = image("assets/startButton.png", 34, 31, kCentreX, kCentreY);
      start.setScale(1.7f, 1.7f);
      set(startButton_, start);
      addLine(3, tr("- Press start to test your forecasts"), 0);
      break;
    }
    // The ring does not leave with the arrow: it stays in the centre around the man of step 5 and
    // fades when that step ends.
    case 4:
      set(fadeRing_, image("assets/sideMenu/fadeRing.png", 150, 150, kCentreX, kCentreY));
      set(openArrow_, image("assets/sideMenu/open.png", 12, 23, kCentreX, kCentreY));
      addLine(4, tr("- Open pause menu"), 0);
      break;
    case 5: {
      // Tinted black like every man of the game: the image itself is white.
      engine::Image& man = image("assets/stickMan.png", 29, 60, kCentreX, kCentreY);
      man.setFillColor(kBlack);
      set(stickMan_, man);
      engine::Rect& floor = display.newRect(*group, kCentreX, 309, 445, 3);
      // The floor and the ball are made here but stay nearly unseen until the touch that ends this
      // step fades them in.
      floor.setFillColor({0, 0, 0, 1});
      floor.setAlpha(kFaded);
      set(floorLine_, floor);
      engine::Image& ball = image("assets/circle2.png", 50, 50, 241, 177);
      ball.setFillColor({0, 0, 0, 1});
      ball.setAlpha(kFaded);
      set(ball_, ball);
      addLine(5, tr("- Touch a man to forecast that he will be struck"), 0);
      addLine(5, tr("- Touch him again to take the forecast back"), 1);
      addLine(5, tr("- Hold to show hint"), 2);
      break;
    }
    default:
      break;
  }
}

void TipsScene::listen() {
  // One listener at a time: a second would overwrite listener_, and the first could no longer be
  // removed.
  if (listening_) return;
  listening_ = true;
  listener_ = game_.engine.input().addScreenListener([this](const engine::TouchEvent& e) {
    // Acting on the end alone makes one tap count as one step.
    if (e.phase == engine::TouchPhase::Ended) advance();
    return true;
  });
}

void TipsScene::stopListening() {
  if (!listening_) return;
  listening_ = false;
  game_.engine.input().removeScreenListener(listener_);
}

void TipsScene::advance() {
  // Touches during a move are not heard: the next step listens again.
  stopListening();
  // Lines of the step now on screen: with step 1 shown, step_ is 2 and the index 0; with step 5
  // shown, 6 and 4.
  const engine::Handle<engine::DisplayObject> texts = texts_[step_ - 2];
  // Copies step_ as it is now, the number of the step to show when the move is over.
  auto next = [this, k = step_] {
    showStep(k);
    listen();
  };
  switch (step_) {
    case 2:
      animate(game_, menIcon_, 48, 50, std::nullopt, next);
      break;
    case 3:
      // The three parts of the header travel together in the same 500 ms. Just one of them carries
      // `next`; otherwise step 3 would be built once for each part.
      animate(game_, basket_, std::nullopt, 48, std::nullopt, next);
      animate(game_, livesCount_, std::nullopt, 60, std::nullopt);
      animate(game_, heart_, std::nullopt, 38, std::nullopt);
      break;
    case 4:
      animate(game_, startButton_, 420, 47, std::nullopt, next);
      break;
    case 5:
      animate(game_, openArrow_, 9, 180, std::nullopt, next);
      break;
    case 6: {
      Game& game = game_;
      // The last move leads to the level instead of `next`, so nothing listens any more. The
      // callback holds the Game and not this scene. The man, 60 high, comes to rest with his feet
      // at 278 + 30 = 308, on the floor line at 309.
      animate(game_, stickMan_, 243, 278, std::nullopt, [&game] { game.engine.scenes().gotoScene("stages.level1"); });
      animate(game_, floorLine_, std::nullopt, std::nullopt, 1);
      animate(game_, ball_, std::nullopt, std::nullopt, 1);
      animate(game_, fadeRing_, std::nullopt, std::nullopt, kFaded);
      animate(game_, shade_, std::nullopt, std::nullopt, kFaded);
      break;
    }
    default:
      return;
  }
  // The lines fade while the controls move, so they are almost gone when showStep clears them.
  animate(game_, texts, std::nullopt, std::nullopt, kFaded);
}

}  // namespace vimbrel
