// The look and name that the engine's own parts show: the alerts, the
// slider, the sandboxes' stand-ins for outside views and notifications, and
// the window's title. The game hands its own at start; until then, and in
// the engine's tests, a plain neutral one.
// Depends on: geometry.
#pragma once

#include <string>

#include "engine/display/geometry.h"

namespace engine {

struct Theme {
  /// The window's title and the name notifications come under.
  std::string title = "Game";
  /// A font name the font library knows.
  std::string font = "LiberationSans-Bold";
  /// Texts and outlines on panels, a slider's track.
  Color ink{0, 0, 0, 1};
  /// Panels, buttons, a slider's handle.
  Color panel{1, 1, 1, 1};
};

}  // namespace engine
