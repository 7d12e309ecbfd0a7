// The scene "tips": a five-step tutorial that runs instead of level 1 while
// the tips are on. Under a dark shade it shows one control of the level
// screen at a time with a line of explanation; a touch anywhere sends the
// control to its place in a level and brings up the next one. After the
// fifth step it changes to "stages.level1". Entering it earns `tutorial`.
#pragma once

#include <array>

#include "engine/display/display_object.h"
#include "engine/runtime/scene_manager.h"
#include "engine/time/frame_listeners.h"

namespace vimbrel {

class Game;

class TipsScene final : public engine::Scene {
 public:
  /// Sets the achievement flag `tutorial`, saves, and runs the achievements check.
  explicit TipsScene(Game& game);
  engine::Group& newScene() override;

 private:
  void showStep(int k);
  void listen();
  void stopListening();
  void advance();
  engine::Text& addLine(int k, const std::string& text, int line);

  Game& game_;
  engine::Handle<engine::Group> group_;
  std::array<engine::Handle<engine::Group>, 5> texts_;
  int step_ = 1;  // 1 when built, k + 1 while step k is shown
  engine::ListenerId listener_ = 0;
  bool listening_ = false;
  // The controls of the steps, and what the last step fades.
  engine::Handle<engine::DisplayObject> shade_, menIcon_, basket_, heart_, livesCount_, startButton_, fadeRing_,
      openArrow_, stickMan_, floorLine_, ball_;
};

}  // namespace vimbrel
