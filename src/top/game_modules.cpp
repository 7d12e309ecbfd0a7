// Where the game is put together: the one file that sees every module, so
// the shared state below them can name them without including them.
#include "app/game.h"
#include "editor/add_debug_menu.h"
#include "engine/display/display.h"
#include "engine/input/input.h"
#include "engine/runtime/engine.h"
#include "play/add_menu.h"
#include "play/add_object.h"
#include "play/guidance.h"
#include "play/hints.h"
#include "play/level_attempt.h"
#include "screens/game_logic.h"
#include "services/ultimate_interactions.h"

namespace vimbrel {
namespace {
// A fingertip covers about 44 CSS pixels, a content unit on a landscape phone
// about one: a control or a man takes a touch up to 18 units beside his
// drawing when nothing drawn there takes it, so the smallest man (14.5 by 30)
// answers a touch area over 50 units wide. The nearest one takes it.
constexpr float kFingerMargin = 18;
}  // namespace

struct GameModules {
  explicit GameModules(Game& game)
      : addMenu(game),
        addObject(game),
        guidance(game),
        hints(game),
        addDebugMenu(game),
        gameLogic(game),
        ultimateInteractions(game) {}

  AddMenu addMenu;
  AddObject addObject;
  Guidance guidance;
  Hints hints;
  AddDebugMenu addDebugMenu;
  GameLogic gameLogic;
  UltimateInteractions ultimateInteractions;
};

Game::Game(engine::Engine& theEngine)
    : engine(theEngine),
      attempt(std::make_shared<LevelAttempt>(0, nullptr)),
      sound(theEngine.audio()),
      modules_(std::make_unique<GameModules>(*this)),
      addMenu(modules_->addMenu),
      addObject(modules_->addObject),
      guidance(modules_->guidance),
      hints(modules_->hints),
      addDebugMenu(modules_->addDebugMenu),
      levelBuilder(modules_->addDebugMenu),
      gameLogic(modules_->gameLogic),
      ultimateInteractions(modules_->ultimateInteractions) {
  engine.display().setTheme(gameTheme());
  engine.input().setTouchMargin(kFingerMargin);
}

Game::~Game() = default;

}  // namespace vimbrel
