// The inspector: the panel with the palette of piece kinds, its arrows, and
// the lists and counts every kind is given before the level is built; a
// palette touch adds a piece with its record.
#include "app/game.h"
#include "app/screen_buttons.h"
#include "editor/add_debug_menu.h"
#include "editor/editor_kinds.h"
#include "engine/runtime/engine.h"
#include "engine/widgets/scroll_view.h"
#include "play/level_design.h"

namespace vimbrel {
namespace {


// The palette's order, which is not the build order: the man comes before the barrel.
constexpr std::string_view kPaletteOrder[] = {"circle", "donut",  "square", "wrecking", "spill",
                                              "triangle", "straight", "bounce", "piston", "box",
                                              "seesaw", "man",    "explosion"};

engine::DisplayObject& addIcon(engine::Display& display, engine::Group& strip, std::string_view kind, float x) {
  constexpr float y = 25;
  auto image = [&](const char* path, float w, float h) -> engine::Image& {
    return placeImage(display, strip, path, w, h, x, y);
  };
  auto rect = [&](float w, float h, engine::Color fill) -> engine::Rect& {
    engine::Rect& r = display.newRect(strip, x, y, w, h);
    r.setFillColor(fill);
    return r;
  };
  if (kind == "circle") {
    engine::Image& icon = image("assets/circle2.png", 25, 25);
    icon.setFillColor(kBlack);
    return icon;
  }
  if (kind == "donut") {
    engine::Image& icon = image("assets/donut.png", 25, 25);
    icon.setFillColor(kPieceYellow);
    return icon;
  }
  if (kind == "square") return rect(25, 25, kBlack);
  if (kind == "wrecking") return image("assets/wreckingBallMenu.png", 25, 25);
  if (kind == "spill" || kind == "box") {
    engine::Rect& icon = rect(25, 5, kPieceYellow);
    icon.setStroke(kBlack, kind == "spill" ? 1.0f : 2.0f);
    return icon;
  }
  if (kind == "triangle") {
    // Drawn white to be tinted, as the triangles in the level are.
    engine::Image& icon = image("assets/triangle.png", 25, 25);
    icon.setFillColor(kBlack);
    return icon;
  }
  if (kind == "straight") return rect(25, 2, kBlack);
  if (kind == "bounce") {
    engine::Image& icon = image("assets/bounce.png", 15, 25);
    icon.setRotation(90);
    return icon;
  }
  if (kind == "piston") return image("assets/lightThruster.png", 15, 25);
  if (kind == "seesaw") return image("assets/seesaw.png", 25, 25);
  if (kind == "man") return image("assets/mainMenu/man-complete.png", 10, 25);
  return image("assets/explosive.png", 25, 25);
}

// Gives a kind its list and count where the record lacks them. A value that
// is there but unusable is kept aside under a second key, never thrown away.
void ensureKind(Game& game, nlohmann::json& design, std::string_view kind) {
  const std::string list = editor::listKey(kind), count = editor::countKey(kind);
  for (const std::string& key : {list, count}) {
    auto it = design.find(key);
    const bool usable = it != design.end() && (key == list ? it->is_array() : it->is_number());
    if (it == design.end() || usable) continue;
    design[key + ".damaged"] = *it;
    design.erase(key);
    game.engine.trace().error("the design's \"" + key + "\" is unusable; kept as \"" + key + ".damaged\"");
  }
  if (!design.contains(list)) design[list] = nlohmann::json::array({editor::defaultPlacement(kind)});
  if (!design.contains(count)) design[count] = 0;
}

}  // namespace

void AddDebugMenu::addInspector(engine::Group& group, engine::Group& editorLayer, nlohmann::json& design) {
  if (!game_.debug || !design.is_object()) {
    buildPass(group, design);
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
  for (std::size_t place = 0; place < std::size(kPaletteOrder); ++place) {
    const std::string_view kind = kPaletteOrder[place];
    engine::DisplayObject& icon = addIcon(display, *strip, kind, 20 + 40 * static_cast<float>(place));
    ensureKind(game_, design, kind);
    icon.addTouchListener([this, palette, scene, record, kind](const engine::TouchEvent& e) {
      if (palette.takesOver(e)) return true;  // a sideways slide scrolls the palette and adds nothing
      engine::Group* g = scene.get();
      if (e.phase == engine::TouchPhase::Ended && g) addPiece(*g, *record, kind);
      return true;
    });
  }
  design_ = &design;
  level_ = game_.saveTable.levelNumber;
  history_.enter(level_, design);
  storeDesign();
  traceRecord("enter");

  addGrid(group);  // beneath the pieces
  buildPass(group, design);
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

void AddDebugMenu::addPiece(engine::Group& group, nlohmann::json& design, std::string_view kind) {
  // The new piece's record is written at once, so it is kept whether or not
  // it is ever moved, and the list never has a gap.
  const int index = pieceCount(design, kind) + 1;
  editor::insertRecord(design, kind, index, editor::defaultPlacement(kind));
  design[editor::countKey(kind)] = index;
  if (const nlohmann::json* record = placementRecord(design, kind, index)) {
    buildPiece(group, design, kind, *record, index);
  }
  storeDesign();
}

}  // namespace vimbrel
