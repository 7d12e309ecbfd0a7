// The module `addMenu`: the in-level controls (the pause control and its
// menu, the men counters, the lives display, the frame overlay), the
// end-of-level menu, and the in-level purchase menu. Its `paused` says a
// menu lies over the screen: it blocks choosing men, the start button and
// two rows of the shop, and pauses nothing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/display/display_object.h"

namespace vimbrel {

class Game;

/// What the men counters show: how many men to choose, how many are chosen,
/// and whether the row of men to choose is seen (absent: seen).
struct MenCount {
  int toSelect = 0;
  int selected = 0;
  std::optional<bool> showMan;
};

class AddMenu final {
 public:
  explicit AddMenu(Game& game) : game_(game) {}
  AddMenu(const AddMenu&) = delete;
  AddMenu& operator=(const AddMenu&) = delete;

  /// A pause, side or end-of-level menu lies over the screen.
  bool paused = false;
  /// The end-of-level menu is on screen.
  bool endMenuShowing = false;

  /// The pause control at the left edge; its touch area opens and closes the menu.
  void pauseMenu(engine::Group& group);
  /// Draws the black row of men to choose once a level, and the yellow
  /// icons of the men chosen now.
  void addMan(engine::Group& group, const MenCount& record);
  /// The basket with the heart and the number of lives.
  void addLives(engine::Group& group);
  /// The frame overlay, the advertisement preloads and the background colour.
  void addAdjustments(engine::Group& group);
  /// The in-level purchase menu over `group`; from the basket it also gets
  /// the lives count, the heart and the basket to keep above its tint.
  void addIAPMenu(engine::Group& group, engine::Handle<engine::Text> counterText = {},
                  engine::Handle<engine::DisplayObject> heart = {},
                  engine::Handle<engine::DisplayObject> basket = {});
  /// Removes every child of the group and keeps the group.
  static void clearGroup(engine::Group& group);

  /// The end-of-level menu with its result; takes a life after a failure,
  /// awards the level's flags after a success.
  void endGameMenu(engine::Group& group, const std::string& resultText, bool success, const nlohmann::json& record);
  /// Sets the achievement flags a completed level earns, saves, reports.
  void awardLevelAchievement(int levelNumber);

  // The state the controls keep.
  engine::Handle<engine::DisplayObject> openButton, closeButton, basketImage, livesImage;
  engine::Handle<engine::Group> pauseGroup, manGroup;
  // The heart and "-1" that leave the basket when a failure takes a life.
  engine::Handle<engine::Group> lossGroup;
  std::vector<engine::Handle<engine::DisplayObject>> blackmanTable, yellowmanTable, manUncompleteTable;
  bool basketPressed = false;

 private:
  void openPauseMenu();
  void closePauseMenu();
  void addSoundButtons(engine::Group& into, float x, float y);
  void leaveLevel(const std::string& scene);
  // The parts of the end-of-level menu, drawn in this order.
  void addEndBackdrop(engine::Group& group, const std::string& resultText);
  /// Restart, next (or locked), share, home and stage select; awards a
  /// success's flags, and after a failure asks for the full-screen ad.
  void addEndButtons(engine::Group& group, bool success);
  void addEndMen(engine::Group& group, bool success, const nlohmann::json& record);
  void showLivesBeside(engine::Group& group, bool lifeTaken);

  Game& game_;
};

}  // namespace vimbrel
