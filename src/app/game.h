// The game: the shared state the game calls its globals, a field per global
// with the global's name, and the modules loaded once per run. There are no
// true globals, so a test builds a whole Game on a headless engine.
// Every module may include this, so it names the modules without including
// them: they sit above it, and are made where the game is put together
// (top/game_modules.cpp). A file that calls a module includes its header.
// Depends on: engine (what the globals are made of).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/save_table.h"
#include "app/sound.h"
#include "engine/display/geometry.h"
#include "engine/display/handle.h"
#include "engine/display/theme.h"
#include "engine/services/ad_networks.h"

namespace engine {
class DisplayObject;
class Engine;
class Group;
class Text;
}  // namespace engine

namespace vimbrel {

class AddDebugMenu;
class AddMenu;
class AddObject;
class GameLogic;
class Guidance;
class Hints;
class LevelBuilder;
struct LevelAttempt;
class UltimateInteractions;
struct GameModules;

/// The scenes' background colour.
inline constexpr engine::Color kSceneBackground{1, 0.9333f, 0, 1};
/// The pieces' black, and the yellow of pieces and panels.
inline constexpr engine::Color kBlack{0, 0, 0, 1};
inline constexpr engine::Color kPieceYellow{1, 0.95f, 0, 1};
/// The colour of the screen titles.
inline constexpr engine::Color kTitleColor{1, 0.95f, 0, 1};
inline constexpr const char* kFontName = "Arial-BoldMT";
/// The desktop entry's name, given to the window as its class so that docks
/// and task switchers match the window with its launcher.
inline constexpr const char* kApplicationId = "com.qorta.vimbrel";
/// The window's icon, in the resources (made with the desktop's icons).
inline constexpr const char* kWindowIcon = "icon.png";
/// What the engine's own parts (alerts, sliders, the sandboxes' banner and
/// notifications, the window) show of the game: its name, font and colours.
engine::Theme gameTheme();

class Game final {
 public:
  explicit Game(engine::Engine& engine);
  ~Game();
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  engine::Engine& engine;

  // The globals.
  SaveTable saveTable;
  nlohmann::json levelDesign = nlohmann::json::object();
  bool debug = false;
  /// The working copy of the level designs could not be made (a data folder
  /// that cannot be written): the levels play from the shipped file, and
  /// nothing is written in its place.
  bool playsShippedDesigns = false;
  /// Design tables handed over in memory (a headless runner's): the levels
  /// build from them instead of reading the working file, and write nothing
  /// back, so no run reads, parses or writes a file to enter a level.
  std::optional<nlohmann::json> givenDesigns;
  bool started = false;
  bool backShown = true;
  bool GCLoggedIn = false;
  engine::AdId banner = engine::kNoAd;       // the RevMob bottom banner
  engine::AdId revMobStore = engine::kNoAd;  // the latest prepared, hidden full-screen advertisement
  std::string statusUpdate;                  // the text of the latest Facebook share
  // The open in-level purchase menu, and the alpha of its tint.
  engine::Handle<engine::Group> menuGroup;
  float tintAlpha = 0.8f;
  engine::Handle<engine::Text> livesText;  // the lives count on screen
  // The side menu of the menu screens: the opened menu's objects, and its back button.
  engine::Handle<engine::Group> sideMenuGroup;
  engine::Handle<engine::DisplayObject> backButton;
  /// The attempt at the level being played: made afresh whenever a level is
  /// built. The game holds the only owning reference; what was started for
  /// an attempt keeps an `AttemptHandle` to it (play/level_attempt.h).
  std::shared_ptr<LevelAttempt> attempt;

  // The modules, loaded once per run. The sound is the game's own; the
  // others are owned by `modules_`, made after every global above.
  Sound sound;

 private:
  std::unique_ptr<GameModules> modules_;

 public:
  AddMenu& addMenu;
  AddObject& addObject;
  Guidance& guidance;
  Hints& hints;
  AddDebugMenu& addDebugMenu;
  /// `addDebugMenu` as play sees it: play is below the editor.
  LevelBuilder& levelBuilder;
  GameLogic& gameLogic;
  UltimateInteractions& ultimateInteractions;

  /// The player's language, from --language, the data folder's setting or
  /// the system's locale; a language that cannot be used leaves English, with a diagnostic.
  void chooseLanguage();
  /// The player picked `code`: it speaks now and is kept in the data folder's
  /// settings (a folder that cannot be written keeps it for this run only).
  void switchLanguage(const std::string& code);
  /// Program entry: the language, the globals, the background colour, the progress record,
  /// then the loading scene.
  void programEntry();
  /// Stores the whole progress record under "saveTableFile".
  void saveTheTable();
  /// Reads the progress record back from the store into `saveTable`; false,
  /// `saveTable` kept as it was, when none could be read.
  bool reloadTheTable();
  /// Tells the player, once a run, that what he does is not saved.
  void tellNothingIsSaved();

 private:
  /// Tells the player, once a run, when saves wait for a store that another
  /// program holds (they are written once it is free).
  void watchWaitingSaves();

  SaveTableTexts savedTexts_;
  bool toldNothingIsSaved_ = false;
  bool toldSavesWait_ = false;
  std::optional<double> savesWaitingSinceMs_;
};

}  // namespace vimbrel
