// Pieces every screen shares: the background picture, the frame overlay over
// the whole actual screen, and the screen-title style.
#pragma once

#include <string>

#include "engine/display/display.h"

namespace vimbrel {

class Game;

/// "assets/stages/background.jpg" at this size, centred on the 480 by 360 screen.
engine::Image& addBackground(engine::Display& display, engine::Group& group, float width = 480, float height = 360);
/// The frame overlay "assets/mainYellow.png" stretched over the whole actual screen.
engine::Image& addFrameOverlay(engine::Display& display, engine::Group& group);
/// A screen title: the title colour centred at x 240, y 45, at this size. A
/// thin black outline lets the light title read on the yellow scenes.
engine::Text& addTitle(engine::Display& display, engine::Group& group, const std::string& text, float size = 50);

/// The dim of a side column's menu, over the whole actual screen and beneath
/// the column: added first into the menu's group. It has no listener, so
/// touches go through it.
engine::Image& addMenuDimmer(engine::Display& display, engine::Group& menu);

/// A new scene group the way the menu screens start: the scenes' background
/// colour, the background picture, the frame overlay and the title.
engine::Group& newTitledScreen(engine::Display& display, const std::string& title, float titleSize = 50);

/// What went wrong, on a dark panel 440 wide centred at x 240 and `y`: a
/// headline and a line of detail in the title colour, near the panel's top.
/// A yellow button at x 240 and `y` that takes the player to the main menu.
engine::Rect& addBackToMenuButton(Game& game, engine::Group& group, float y);
engine::Rect& addMessagePanel(engine::Display& display, engine::Group& group, float y, float height,
                              const std::string& headline, const std::string& detail);

}  // namespace vimbrel
