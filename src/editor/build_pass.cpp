// The build pass: a design record turned into pieces, kind by kind.
#include "app/game.h"
#include "editor/add_debug_menu.h"
#include "engine/input/input.h"
#include "engine/runtime/engine.h"
#include "play/add_object.h"
#include "play/level_design.h"

namespace vimbrel {

AddDebugMenu::AddDebugMenu(Game& game) : game_(game) {
  // The editor's double tap wants two seconds between taps.
  game_.engine.input().setMultiTapInterval(2000);
}

// Kinds go in the order of kPieceKinds, and within a kind by rising index, so this order decides
// which add-operation runs first. The count sets how far to look; records behind it stay in the
// list without becoming pieces.
void AddDebugMenu::buildPass(engine::Group& group, nlohmann::json& design) {
  for (std::string_view kind : kPieceKinds) {
    const int count = pieceCount(design, kind);
    for (int i = 1; i <= count; ++i) {
      // The index stays the record's own 1-based place even when an earlier one was skipped: with
      // a count of 3 and no record at 2, the pieces are built as 1 and 3. Renumbering them here
      // would make a later drag or deletion change the wrong record.
      const nlohmann::json* record = placementRecord(design, kind, i);
      if (!record) continue;  // an index without a record is skipped
      buildPiece(group, design, kind, *record, i);
    }
  }
}

// A kind without a branch here builds nothing and reports nothing.
void AddDebugMenu::buildPiece(engine::Group& group, nlohmann::json& design, std::string_view kind,
                              const nlohmann::json& record, int i) {
  AddObject& o = game_.addObject;
  auto n = [&record](const char* key, double fallback = 0) { return placementNumber(record, key, fallback); };
  const double x = n("xposition"), y = n("yposition"), w = n("width"), h = n("height"), r = n("rotation");
  if (kind == "circle") {
    o.addCircle(group, x, y, w, h, 1, design, i);
  } else if (kind == "donut") {
    o.addDonut(group, x, y, w, h, 1, design, i);
  } else if (kind == "square") {
    o.addSquare(group, x, y, w, h, 1, design, i);
  } else if (kind == "wrecking") {
    // Placed by two points, so the x and y read above go unused here.
    o.addWreckingBall(group, n("xBass"), n("yBass"), n("xBall"), n("yBall"), w, h, 45, 1, design, i);
  } else if (kind == "spill") {
    o.addSpill(group, x, y, w, h, design, i);
  } else if (kind == "triangle") {
    o.addTriangle(group, x, y, w, h, r, design, i);
  } else if (kind == "straight") {
    o.addStraight(group, x, y, h, w, r, design, i);  // thickness before length
  } else if (kind == "bounce") {
    o.addBounce(group, x, y, w, h, r, design, i);
  } else if (kind == "piston") {
    o.addPiston(group, x, y, w, h, r, n("power"), design, i);
  } else if (kind == "box") {
    o.addBox(group, x, y, w, h, r, design, i);
  } else if (kind == "seesaw") {
    o.addSeeSaw(group, x, y, w, h, r, design, i);
  } else if (kind == "explosion") {
    o.addExplosion(group, x, y, w, h, 1, design, i);
  } else if (kind == "man") {
    // The record is const, where [] on a missing key is undefined, so contains has to come first;
    // a man without an order gets a null value.
    o.addMan(group, x, y, n("scale", 1), record.contains("order") ? record["order"] : nlohmann::json(), design, i);
  }
}

}  // namespace vimbrel
