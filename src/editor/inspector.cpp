// The inspector: the palette of piece kinds, the lists and counts every kind
// is given before the level is built, and the piece a palette touch adds
// with its record.
#include "app/game.h"
#include "editor/add_debug_menu.h"
#include "editor/editor_kinds.h"
#include "engine/input/input.h"
#include "engine/runtime/engine.h"
#include "play/add_object.h"
#include "play/level_design.h"
#include "play/piece_kinds.h"

namespace vimbrel {
namespace {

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

AddDebugMenu::AddDebugMenu(Game& game)
    : game_(game),
      panel_(game, {.record = [this](engine::DisplayObject& piece, nlohmann::json& design,
                                     const PieceKind& kind) { return ensureRecord(piece, design, kind); },
                    .store = [this] { storeDesign(); }}),
      check_(game) {
  // The editor's double tap wants two seconds between taps.
  game_.engine.input().setMultiTapInterval(2000);
}

void AddDebugMenu::addInspector(engine::Group& group, engine::Group& editorLayer, nlohmann::json& design) {
  if (!game_.debug || !design.is_object()) {
    buildLevel(game_.addObject, group, design);
    return;
  }
  edited_.clear();
  panel_.enter(editorLayer);
  editorLayer_ = editorLayer.groupHandle();

  nlohmann::json* record = &design;
  palette_.show(game_, group, editorLayer,
                [this, record](engine::Group& scene, const PieceKind& kind) { addPiece(scene, *record, kind); });
  for (const PieceKind* kind : paletteOrder()) ensureKind(game_, design, *kind);
  design_ = &design;
  level_ = game_.saveTable.levelNumber;
  history_.enter(level_, design);
  storeDesign();
  traceRecord("enter");

  grid_.add(game_.engine.display(), group);  // beneath the pieces
  buildLevel(game_.addObject, group, design);
  palette_.raise();  // above the pieces, below the palette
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
