// The scene "loading": shows "Loading..", starts the physics world, the
// analytics reporter and the outside services, makes the working copy of
// the level design file, and hands over to the main menu 2000 ms later.
#pragma once

#include "engine/runtime/scene_manager.h"

namespace vimbrel {

class Game;

class LoadingScene final : public engine::Scene {
 public:
  explicit LoadingScene(Game& game);
  engine::Group& newScene() override;

 private:
  /// Copies the shipped design file into the documents folder; false, with
  /// the reason on screen and in the trace, when it cannot.
  bool copyDesignFile(engine::Group& group);
  void startHandOver();

  Game& game_;
};

}  // namespace vimbrel
