// The side menu of the menu screens (stage select, stage grids, settings,
// shop): the menu screens' counterpart of a level's pause control. An arrow
// at the left edge and an almost invisible touch area open a narrow panel
// with home, shop, back and sound buttons over a dimmed screen; the same
// touch area closes it. It is `menuSideMenu` of `addMenu`; its arrows are
// the pause control's `openButton` and `closeButton`.
#pragma once

#include <optional>
#include <string>

#include "engine/time/frame_listeners.h"

namespace engine {
class Group;
}

namespace vimbrel {

class Game;

/// Adds the side menu to the screen's scene group. The back button leads to
/// `backScene`; a frame listener the screen passes is removed before any of
/// the menu's buttons changes scene.
void menuSideMenu(Game& game, engine::Group& group, const std::string& backScene,
                  std::optional<engine::ListenerId> frameListener = std::nullopt);

}  // namespace vimbrel
