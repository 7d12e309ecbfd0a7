// A level scene, "stages.level1" ... "stages.level72": one template and the
// level catalogue. Entering it prepares the physics world, reloads the design
// table and rewrites it with the level's count of men to choose, and records
// the level in the progress record; newScene builds the level.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "engine/runtime/scene_manager.h"
#include "play/level_catalogue.h"

namespace vimbrel {

class Game;

class LevelScene final : public engine::Scene {
 public:
  LevelScene(Game& game, int scene);
  engine::Group& newScene() override;

  const LevelInfo& info() const { return info_; }
  /// Why the level could not be built (a missing or damaged design); empty when it could.
  const std::string& designError() const { return designError_; }

 private:
  void loadDesign();
  void recordProgress();
  void showDesignError(engine::Group& group);
  void addStartButton(engine::Group& group);
  void onStart();

  Game& game_;
  LevelInfo info_;
  std::string designError_;
  nlohmann::json* design_ = nullptr;  // the level's record inside game.levelDesign
  engine::Handle<engine::Group> group_;
};

/// The scene "levelRestart": "Loading.." for 1000 ms, then the level again.
class LevelRestartScene final : public engine::Scene {
 public:
  explicit LevelRestartScene(Game& game);
  engine::Group& newScene() override;

 private:
  Game& game_;
};

}  // namespace vimbrel
