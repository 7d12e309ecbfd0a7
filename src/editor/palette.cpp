/*
 * Builds the palette once per call of show and leaves the rest to listeners. They capture handles
 * by value, and each handle is looked up again at the moment of a touch, so a listener does
 * nothing to an object that is gone. Only the panel's handle is kept in the class, for raise to
 * use after pieces have been added to the scene.
 */
#include "editor/palette.h"

#include "app/game.h"
#include "app/screen_buttons.h"
#include "engine/display/display.h"
#include "engine/runtime/engine.h"
#include "engine/widgets/scroll_view.h"
#include "play/piece_kinds.h"

namespace vimbrel::editor {
namespace {

// A kind's palette icon, as its row in the table of kinds draws it.
engine::DisplayObject& addIcon(engine::Display& display, engine::Group& strip, const KindIcon& icon, float x) {
  constexpr float y = 25;
  if (icon.shape == KindIcon::Shape::Rect) {
    engine::Rect& r = display.newRect(strip, x, y, icon.width, icon.height);
    r.setFillColor(icon.fill);
    // A stroke of 0 means the icon has no outline.
    if (icon.stroke > 0) r.setStroke(kBlack, icon.stroke);
    if (icon.dress) icon.dress(r);
    return r;
  }
  engine::Image& image = placeImage(display, strip, icon.image, icon.width, icon.height, x, y);
  if (icon.tinted) image.setFillColor(icon.fill);
  if (icon.rotation != 0) image.setRotation(icon.rotation);
  return image;
}

}  // namespace

void Palette::show(Game& game, engine::Group& scene, engine::Group& editorLayer, Add add) {
  auto& display = game.engine.display();
  engine::Rect& panel = display.newRect(scene, 240, 100, 444, 40);
  panel.setFillColor(kPieceYellow);
  panel.setStroke(kBlack, 2);
  panel.setAlpha(0.9f);
  panel_ = panel.handle();
  // The panel spans y 80 to 120 around its centre; turned on its side, this arrow is 12 high and
  // sits just under that edge, from 121 to 133.
  engine::Image& closeArrow = placeImage(display, scene, "assets/sideMenu/open.png", 12, 23, 240, 127);
  closeArrow.setRotation(-90);
  engine::Image& openArrow = placeImage(display, scene, "assets/sideMenu/open.png", 12, 23, 240, 100);
  openArrow.setRotation(90);
  openArrow.setVisible(false);

  engine::ScrollView strip = engine::ScrollView::create(
      game.engine, editorLayer, {.left = 20, .top = 75, .width = 441.95f, .height = 40, .marginAfter = 20});
  engine::Handle<engine::Group> into = scene.groupHandle();
  for (const PieceKind* kind : paletteOrder()) {
    // Icons stand 40 apart by their place, not by loop count: place 0 is at x 20, place 3 at 140.
    const float x = 20 + 40 * static_cast<float>(kind->palettePlace);
    engine::DisplayObject& icon = addIcon(display, *strip.content(), kind->icon, x);
    icon.addTouchListener([strip, into, add, kind](const engine::TouchEvent& e) {
      // Asked before the phase is looked at, or the end of a slide would count as a tap and add a
      // piece.
      if (strip.takesOver(e)) return true;  // a sideways slide scrolls the palette and adds nothing
      engine::Group* g = into.get();
      if (e.phase == engine::TouchPhase::Ended && g) add(*g, *kind);
      return true;
    });
  }

  engine::Handle<engine::DisplayObject> panelHandle = panel.handle(), closeHandle = closeArrow.handle(),
                                        openHandle = openArrow.handle();
  // The open arrow is visible exactly when the other three are hidden, so one arrow is left to
  // touch.
  auto shown = [strip, panelHandle, closeHandle, openHandle](bool open) {
    if (auto* p = panelHandle.get()) p->setVisible(open);
    if (auto* w = strip.window()) w->setVisible(open);
    if (auto* c = closeHandle.get()) c->setVisible(open);
    if (auto* o = openHandle.get()) o->setVisible(!open);
  };
  onEnded(game, closeArrow, [shown] { shown(false); });
  onEnded(game, openArrow, [shown] { shown(true); });
}

void Palette::raise() {
  if (auto* panel = panel_.get()) panel->toFront();
}

}  // namespace vimbrel::editor
