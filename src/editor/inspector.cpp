// The inspector: the panel with the palette of piece kinds, its arrows, and
// the lists and counts every kind is given before the level is built; a
// palette touch adds a piece with its record.
#include "app/game.h"
#include "app/screen_buttons.h"
#include "editor/add_debug_menu.h"
#include "editor/editor_kinds.h"
#include "engine/input/input.h"
#include "engine/runtime/engine.h"
#include "engine/widgets/scroll_view.h"
#include "play/add_object.h"
#include "play/level_design.h"
#include "play/piece_kinds.h"

namespace vimbrel {
namespace {

// A kind's palette icon, as its row in the table of kinds draws it.
engine::DisplayObject& addIcon(engine::Display& display, engine::Group& strip, const KindIcon& icon, float x) {
  constexpr float y = 25;
  if (icon.shape == KindIcon::Shape::Rect) {
    engine::Rect& r = display.newRect(strip, x, y, icon.width, icon.height);
    r.setFillColor(icon.fill);
    if (icon.stroke > 0) r.setStroke(kBlack, icon.stroke);
    return r;
  }
  engine::Image& image = placeImage(display, strip, icon.image, icon.width, icon.height, x, y);
  if (icon.tinted) image.setFillColor(icon.fill);
  if (icon.rotation != 0) image.setRotation(icon.rotation);
  return image;
}

// Gives a kind its list and count where the record lacks them. A value that
// is there but unusable is kept aside under a second key, never thrown away.
void ensureKind(Game& game, nlohmann::json& design, const PieceKind& kind) {
  const std::string list = editor::listKey(kind.name), count = editor::countKey(kind.name);
  for (const std::string& key : {list, count}) {
    auto it = design.find(key);
    const bool usable = it != design.end() && (key == list ? it->is_array() : it->is_number());
    if (it == design.end() || usable) continue;
    design[key + ".damaged"] = *it;
    design.erase(key);
    game.engine.trace().error("the design's \"" + key + "\" is unusable; kept as \"" + key + ".damaged\"");
  }
  if (!design.contains(list)) design[list] = nlohmann::json::array({defaultPlacement(kind)});
  if (!design.contains(count)) design[count] = 0;
}

}  // namespace

AddDebugMenu::AddDebugMenu(Game& game) : game_(game) {
  // The editor's double tap wants two seconds between taps.
  game_.engine.input().setMultiTapInterval(2000);
}

void AddDebugMenu::addInspector(engine::Group& group, engine::Group& editorLayer, nlohmann::json& design) {
  if (!game_.debug || !design.is_object()) {
    buildLevel(game_.addObject, group, design);
    return;
  }
  edited_.clear();
  controls_ = {};
  closeControl_.reset();
  panelPiece_.reset();
  editorLayer_ = editorLayer.groupHandle();
  auto& display = game_.engine.display();

  engine::Rect& panel = display.newRect(group, 240, 100, 444, 40);
  panel.setFillColor(kPieceYellow);
  panel.setStroke(kBlack, 2);
  panel.setAlpha(0.9f);
  engine::Image& closeArrow = placeImage(display, group, "assets/sideMenu/open.png", 12, 23, 240, 127);
  closeArrow.setRotation(-90);
  engine::Image& openArrow = placeImage(display, group, "assets/sideMenu/open.png", 12, 23, 240, 100);
  openArrow.setRotation(90);
  openArrow.setVisible(false);

  engine::ScrollView palette = engine::ScrollView::create(
      game_.engine, editorLayer, {.left = 20, .top = 75, .width = 441.95f, .height = 40, .marginAfter = 20});
  engine::Group* strip = palette.content();
  engine::Handle<engine::Group> scene = group.groupHandle();
  nlohmann::json* record = &design;
  for (const PieceKind* kind : paletteOrder()) {
    const float x = 20 + 40 * static_cast<float>(kind->palettePlace);
    engine::DisplayObject& icon = addIcon(display, *strip, kind->icon, x);
    ensureKind(game_, design, *kind);
    icon.addTouchListener([this, palette, scene, record, kind](const engine::TouchEvent& e) {
      if (palette.takesOver(e)) return true;  // a sideways slide scrolls the palette and adds nothing
      engine::Group* g = scene.get();
      if (e.phase == engine::TouchPhase::Ended && g) addPiece(*g, *record, *kind);
      return true;
    });
  }
  design_ = &design;
  level_ = game_.saveTable.levelNumber;
  history_.enter(level_, design);
  storeDesign();
  traceRecord("enter");

  addGrid(group);  // beneath the pieces
  buildLevel(game_.addObject, group, design);
  panel.toFront();  // above the pieces, below the palette

  engine::Handle<engine::DisplayObject> panelHandle = panel.handle(), closeHandle = closeArrow.handle(),
                                        openHandle = openArrow.handle();
  auto show = [palette, panelHandle, closeHandle, openHandle](bool open) {
    if (auto* p = panelHandle.get()) p->setVisible(open);
    if (auto* w = palette.window()) w->setVisible(open);
    if (auto* c = closeHandle.get()) c->setVisible(open);
    if (auto* o = openHandle.get()) o->setVisible(!open);
  };
  onEnded(game_, closeArrow, [show] { show(false); });
  onEnded(game_, openArrow, [show] { show(true); });
  game_.engine.keys().addListener([this](const engine::KeyPress& press) { return onKey(press); });
}

void AddDebugMenu::addPiece(engine::Group& group, nlohmann::json& design, const PieceKind& kind) {
  // The new piece's record is written at once, so it is kept whether or not
  // it is ever moved, and the list never has a gap.
  const int index = pieceCount(design, kind.name) + 1;
  editor::insertRecord(design, kind, index, defaultPlacement(kind));
  design[editor::countKey(kind.name)] = index;
  if (const nlohmann::json* record = placementRecord(design, kind.name, index)) {
    buildPiece(game_.addObject, group, design, kind, *record, index);
  }
  storeDesign();
}

}  // namespace vimbrel
