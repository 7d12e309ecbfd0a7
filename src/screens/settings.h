// The scene "settings": a sound switch, a tips switch and the advertisements
// row. A switch is a framed track with a black knob that slides in 500 ms;
// the saved setting changes only when the slide has finished. The
// advertisements row offers the purchase that removes advertisements.
#pragma once

#include "engine/runtime/scene_manager.h"

namespace vimbrel {

class Game;

class SettingsScene final : public engine::Scene {
 public:
  /// Sends "Accessed Settings".
  explicit SettingsScene(Game& game);
  engine::Group& newScene() override;

 private:
  Game& game_;
};

}  // namespace vimbrel
