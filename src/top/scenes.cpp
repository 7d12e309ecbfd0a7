// The scene registry: every scene name of the game and what makes it.
#include "top/scenes.h"

#include <memory>
#include <string>

#include "app/game.h"
#include "app/language.h"
#include "app/screen_parts.h"
#include "engine/runtime/engine.h"
#include "play/level_catalogue.h"
#include "play/level_scene.h"
#include "screens/loading.h"
#include "screens/main_menu.h"
#include "screens/settings.h"
#include "screens/shop_scene.h"
#include "screens/stage_scene.h"
#include "screens/stage_select.h"
#include "screens/tips.h"
#include "services/ultimate_interactions.h"
namespace vimbrel {

// Stores a maker for each scene name and builds no scene here. The makers hold `game` by
// reference, so it must outlive the registry's use of them. ForecastRunner::open calls this before
// programEntry.
void registerScenes(Game& game) {
  auto& scenes = game.engine.scenes();
  scenes.registerScene("loading", [&game] { return std::make_unique<LoadingScene>(game); });
  scenes.registerScene("mainMenu", [&game] { return std::make_unique<MainMenuScene>(game); });
  scenes.registerScene("stageSelect", [&game] { return std::make_unique<StageSelectScene>(game); });
  for (int stage = 1; stage <= kStageCount; ++stage) {
    // `stage` is captured by value, as the loop has ended when a maker runs; stage 3 is registered
    // as "stages.stage3".
    scenes.registerScene("stages.stage" + std::to_string(stage),
                         [&game, stage] { return std::make_unique<StageScene>(game, stage); });
  }
  scenes.registerScene("settings", [&game] { return std::make_unique<SettingsScene>(game); });
  scenes.registerScene("tips", [&game] { return std::make_unique<TipsScene>(game); });
  scenes.registerScene("shop", [&game] { return std::make_unique<ShopScene>(game); });
  scenes.registerScene("levelRestart", [&game] { return std::make_unique<LevelRestartScene>(game); });
  for (int n = 1; n <= kLevelCount; ++n) {
    // Names come from levelSceneName, which ForecastRunner also uses to enter a level, so the two
    // cannot drift apart.
    scenes.registerScene(levelSceneName(n), [&game, n] { return std::make_unique<LevelScene>(game, n); });
  }
  // Runs for whichever scene is entered and ignores its name: fitBanner itself works out whether a
  // level is being played.
  scenes.setEnteredListener([&game](const std::string&) { game.ultimateInteractions.fitBanner(); });
  // A screen that cannot be built says so and offers the way back, rather
  // than leaving the player on a blank screen.
  scenes.setFailureScene([&game](const std::string& failed) -> engine::Group& {
    engine::Group& group = newTitledScreen(game.engine.display(), tr("Sorry"));
    addMessagePanel(game.engine.display(), group, 190, 120, tr("This screen cannot be shown"),
                    tr("Something in the game's data is damaged."));
    // When the main menu is what failed, a button back to it would only lead to the same failure,
    // so none is added.
    if (failed != "mainMenu") addBackToMenuButton(game, group, 225);
    return group;
  });
}

}  // namespace vimbrel
