/*
 * Builds the common parts of a screen in a 480 by 360 layout whose centre is x 240, y 180. Each
 * helper creates its objects inside the group it is given and returns a reference to the main one,
 * so the caller can still adjust it. Later children lie over earlier ones, so the order of calls
 * decides what covers what.
 */
#include "app/screen_parts.h"

#include "app/game.h"
#include "app/language.h"
#include "app/screen_buttons.h"
#include "engine/runtime/engine.h"

namespace vimbrel {

engine::Image& addBackground(engine::Display& display, engine::Group& group, float width, float height) {
  engine::Image& background = display.newImage(group, "assets/stages/background.jpg", width, height);
  // The centre stays put whatever the size: a width of 600 runs from x -60 to 540.
  background.setPosition(240, 180);
  return background;
}

engine::Image& addFrameOverlay(engine::Display& display, engine::Group& group) {
  engine::Image& overlay = display.newImage(group, "assets/mainYellow.png", 480, 360);
  display.coverScreen(overlay);  // and again when the phone is turned
  return overlay;
}

engine::Text& addTitle(engine::Display& display, engine::Group& group, const std::string& text, float size) {
  // A real outline of the letters, in black around the title colour.
  engine::Text& title = display.newText(group, text, 240, 45, kFontName, size);
  title.setFillColor(kTitleColor);
  // The outline grows with the letters: size 50 gets a width of 2.
  title.setOutline(kBlack, size / 25);
  title.setMaxWidth(440);
  return title;
}

engine::Image& addMenuDimmer(engine::Display& display, engine::Group& menu) {
  // Over everything but the column, with no edge of its own to cut through
  // a title: the column's rounded panel is the only edge.
  engine::Image& dimmer = display.newImage(menu, "assets/sideMenu/pauseMenuDim.png", 480, 360);
  display.coverScreen(dimmer);
  dimmer.setAlpha(0.8f);
  return dimmer;
}

engine::Group& newTitledScreen(engine::Display& display, const std::string& title, float titleSize) {
  engine::Group& group = display.newGroup();
  display.setBackgroundColor(kSceneBackground);
  // Back to front: the overlay must follow the picture, and the title must follow both to stay
  // readable.
  addBackground(display, group);
  addFrameOverlay(display, group);
  addTitle(display, group, title, titleSize);
  return group;
}

engine::Rect& addMessagePanel(engine::Display& display, engine::Group& group, float y, float height,
                              const std::string& headline, const std::string& detail) {
  engine::Rect& panel = display.newRect(group, 240, y, 440, height);
  panel.setFillColor({0, 0, 0, 0.85f});
  const float top = y - height / 2;
  display.newText(group, headline, 240, top + 25, kFontName, 20).setFillColor(kTitleColor);
  display.newText(group, detail, 240, top + 55, kFontName, 14).setFillColor(kTitleColor);
  // Goes by position, so a text already in the group within the panel's band is capped too. With y
  // 180 and height 120 the band is 120 to 240, and the two lines sit at 145 and 175.
  for (const auto& child : group.children()) {
    if (child->kind() == engine::DisplayObject::Kind::Text && child->y() > top && child->y() < top + height)
      static_cast<engine::Text&>(*child).setMaxWidth(420);
  }
  return panel;
}

engine::Rect& addBackToMenuButton(Game& game, engine::Group& group, float y) {
  auto& display = game.engine.display();
  engine::Rect& back = display.newRect(group, 240, y, 180, 30);
  back.setFillColor(kPieceYellow);
  back.setStroke(kBlack, 3);
  engine::Text& label = display.newText(group, tr("Back to the menu"), 240, y, kFontName, 16);
  label.setFillColor(kBlack);
  label.setMaxWidth(170);
  // Only the rectangle listens and shows the press; the label over it keeps its look. The name
  // must match the one given to registerScene.
  onEnded(game, back, [&game] { game.engine.scenes().gotoScene("mainMenu"); });
  return back;
}

}  // namespace vimbrel
