#include "play/level_scene.h"

#include "app/game.h"
#include "app/language.h"
#include "app/save_table.h"
#include "app/screen_buttons.h"
#include "app/screen_parts.h"
#include "engine/runtime/engine.h"
#include "play/add_menu.h"
#include "play/add_object.h"
#include "play/guidance.h"
#include "play/hints.h"
#include "play/level_attempt.h"
#include "play/level_builder.h"
#include "play/level_design.h"

namespace vimbrel {
namespace {
constexpr double kRestartMs = 1000;
}  // namespace

LevelScene::LevelScene(Game& game, int scene) : game_(game), info_(levelInfo(scene)) {
  game_.started = false;
  auto& physics = game_.engine.physics();
  physics.start();
  physics.setDebugDraw(false);
  physics.setGravity(0, info_.gravityY);
  loadDesign();
  recordProgress();
  game_.backShown = false;
}

void LevelScene::loadDesign() {
  std::string error;
  nlohmann::json table = loadLevelDesign(game_, &error);
  if (table.is_null()) {
    // Nothing is written back: a damaged file stays as it is for the player to keep.
    designError_ = "The level designs could not be read: " + error;
    game_.engine.trace().error(designError_);
    game_.levelDesign = nlohmann::json::object();
    return;
  }
  game_.levelDesign = std::move(table);
  const std::string key = levelKey(info_.record);
  if (!game_.levelDesign.contains(key) || !game_.levelDesign[key].is_object()) {
    const std::string level = "level " + std::to_string(info_.scene) + " (\"" + key + "\")";
    designError_ = game_.levelDesign.contains(key) ? "The design of " + level + " is not a record."
                                                   : "There is no design for " + level + ".";
    game_.engine.trace().error(designError_);
    return;
  }
  design_ = &game_.levelDesign[key];
  // What the build changes to build the record (counts beyond the records
  // there are, numbers beyond their ranges) is said, never silent.
  if (const std::vector<std::string> clamps = clampsOf(*design_); !clamps.empty()) {
    std::string said;
    for (const std::string& line : clamps) said += (said.empty() ? "" : "; ") + line;
    game_.engine.trace().write("designClamped", {{"level", info_.scene}, {"changes", clamps}});
    game_.engine.trace().info("level " + std::to_string(info_.scene) + " is built with changes to its design: " + said);
  }
  (*design_)["toSelect"] = info_.toSelect;
  (*design_)["selected"] = 0;
  saveLevelDesign(game_, game_.levelDesign);
}

void LevelScene::recordProgress() {
  const bool read = game_.reloadTheTable();
  SaveTable& table = game_.saveTable;
  const SaveTable stored = table;
  table.levelNumber = info_.scene;
  LevelEntry& entry = table.level(info_.scene);
  entry.unlocked = true;
  entry.toSelect = info_.toSelect;
  entry.selected = 0;
  int& counter = table.stageUnlocked(info_.stage);
  if (counter < info_.position) counter = info_.position;
  // Entering a level again changes nothing of the record just read: the
  // store keeps it as it is, unwritten.
  if (!read || table != stored) game_.saveTheTable();
  // After the save on purpose: the flag reaches the store with the next save.
  if (info_.hidesMenCount) entry.showMan = false;
}

engine::Group& LevelScene::newScene() {
  auto& display = game_.engine.display();
  engine::Group& group = display.newGroup();
  engine::Group& editorLayer = display.newGroup(&group);
  game_.addMenu.paused = false;
  game_.hints.startLevel();
  LevelEntry& entry = game_.saveTable.level(info_.scene);
  // Every build of the level is a new attempt; what the last one started finds it gone.
  game_.attempt = std::make_shared<LevelAttempt>(static_cast<unsigned>(info_.scene), &entry);
  addBackground(display, group, 480, info_.backgroundHeight);
  game_.engine.physics().pause();
  game_.addObject.walls(group);
  game_.addMenu.pauseMenu(group);
  game_.addMenu.addMan(group, {entry.toSelect, entry.selected, entry.showMan});
  game_.addMenu.addLives(group);
  game_.addMenu.addAdjustments(group);
  if (design_) {
    game_.levelBuilder.addInspector(group, editorLayer, *design_);
  } else {
    showDesignError(group);
  }
  if (design_) addStartButton(group);
  group.insert(editorLayer);
  // Above the pieces, which the editor layer's build put on top.
  if (design_ && !game_.debug) game_.guidance.addGuidance(group, info_.scene);
  return group;
}

void LevelScene::showDesignError(engine::Group& group) {
  auto& display = game_.engine.display();
  addMessagePanel(display, group, 190, 120, tr("This level cannot be played"), tr("Its design is missing or damaged."));
  addBackToMenuButton(game_, group, 225);
}

void LevelScene::addStartButton(engine::Group& group) {
  auto& display = game_.engine.display();
  engine::Image& button = display.newImage(group, "assets/startButton.png", 34, 31);
  button.setPosition(420, info_.startButtonY);
  button.setScale(1.7f, 1.7f);
  group_ = group.groupHandle();
  onEnded(game_, button, [this] { onStart(); });
}

void LevelScene::onStart() {
  const bool ready = !game_.addMenu.paused && !game_.started && game_.saveTable.lives.number > 0;
  const bool manTouched = game_.attempt->manTouched;
  if (ready && !manTouched) {
    if (engine::Group* group = group_.get()) game_.guidance.nudge(*group);
    return;
  }
  if (manTouched && !game_.addMenu.paused && game_.saveTable.lives.number > 0) {
    game_.engine.transitions().resumeAll();  // the pistons' strokes wait on this
    game_.engine.physics().start();
    game_.started = true;
    game_.sound.startGame();
  }
  if (game_.saveTable.lives.number <= 0) {
    if (engine::Group* group = group_.get()) game_.addMenu.addIAPMenu(*group);
  }
}

LevelRestartScene::LevelRestartScene(Game& game) : game_(game) { game_.reloadTheTable(); }

engine::Group& LevelRestartScene::newScene() {
  auto& display = game_.engine.display();
  engine::Group& group = newTitledScreen(display, tr("Loading.."));
  Game& game = game_;
  game_.engine.timers().after(kRestartMs, [&game] {
    game.engine.scenes().gotoScene(levelSceneName(game.saveTable.levelNumber));
  });
  return group;
}

}  // namespace vimbrel
