// Editing pieces in place: a drag moves a piece and writes its new place
// into its placement record, a finger held still on it deletes it, and a
// double tap opens or closes the property slider panel for it. The guide
// lines help line pieces up and are never saved.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "app/game.h"
#include "editor/add_debug_menu.h"
#include "editor/editor_kinds.h"
#include "engine/display/display.h"
#include "engine/input/input.h"
#include "engine/runtime/engine.h"
#include "play/level_design.h"
#include "play/piece.h"

namespace vimbrel {
namespace {

constexpr double kHoldToDeleteMs = 1000;
// The guide lines are drawn 1 thick; a finger takes them within this band.
constexpr float kGuideGrip = 9;

// Where the current touch on a piece began, and whether it is still down.
struct TouchMark {
  float markX = 0, markY = 0;
  bool down = false;
  std::uint64_t serial = 0;  // one per touch, so a timer knows its own touch
};

}  // namespace

nlohmann::json* AddDebugMenu::ensureRecord(engine::DisplayObject& piece, nlohmann::json& design,
                                           const PieceKind& kind) {
  const int index = editor::indexOf(piece);
  if (index < 1 || !design.is_object()) return nullptr;
  if (nlohmann::json* record = editor::recordAt(design, kind.name, index)) return record;
  double rotation = piece.rotation();
  for (const Edited& e : edited_) {
    if (e.piece.get() == &piece) rotation = e.builtRotation;
  }
  return editor::putRecord(design, kind.name, index, editor::recordFromPiece(kind, piece, rotation));
}

void AddDebugMenu::attachEditing(engine::DisplayObject& piece, nlohmann::json& design, const PieceKind& kind,
                                 std::optional<double> builtRotation) {
  if (!editor::editedInPlace(kind)) return;  // the wrecking ball cannot be edited in place
  const PieceKind* k = &kind;
  edited_.push_back({piece.handle(), k, builtRotation.value_or(piece.rotation())});
  std::erase_if(edited_, [](const Edited& e) { return !e.piece.alive(); });

  auto mark = std::make_shared<TouchMark>();
  engine::Handle<engine::DisplayObject> self = piece.handle();
  nlohmann::json* d = &design;
  piece.addTouchListener([this, mark, self, d, k](const engine::TouchEvent& e) {
    engine::DisplayObject* p = self.get();
    Piece* info = p ? pieceOf(*p) : nullptr;
    if (!info) return true;
    switch (e.phase) {
      case engine::TouchPhase::Began: {
        info->moved = false;
        game_.engine.input().setFocus(p, e.id);
        mark->markX = p->x();
        mark->markY = p->y();
        mark->down = true;
        const std::uint64_t serial = ++mark->serial;
        game_.engine.timers().after(kHoldToDeleteMs, [this, mark, self, d, k, serial] {
          engine::DisplayObject* held = self.get();
          const Piece* still = held ? pieceOf(*held) : nullptr;
          // Only a finger still resting on the piece deletes it: a quick tap,
          // or the first tap of a slow double tap, must not lose a piece.
          if (still && !still->moved && mark->down && mark->serial == serial) deletePiece(*held, *d, *k);
        });
        break;
      }
      case engine::TouchPhase::Moved:
        info->moved = true;
        dragTo(*p, mark->markX + (e.x - e.xStart), mark->markY + (e.y - e.yStart), *d, *k);
        break;
      case engine::TouchPhase::Ended:
      case engine::TouchPhase::Cancelled:
        mark->down = false;
        game_.engine.input().setFocus(nullptr, e.id);
        storeDesign();
        break;
    }
    return true;
  });
  piece.addTapListener([this, self, d, k](const engine::TapEvent& e) {
    engine::DisplayObject* p = self.get();
    Piece* info = p ? pieceOf(*p) : nullptr;
    // Taps pair up: with two seconds between taps, a third tap would
    // otherwise undo the double tap just made.
    if (!info || e.numTaps < 2 || e.numTaps % 2 != 0) return true;
    info->moved = true;  // the double tap's own touches must not delete the piece
    toggleSliders(*p, *d, *k);
    return true;
  });
}

// The piece follows the finger, on the grid, and its record with it (and
// what its kind's drag carries: its size, or a piston's power).
void AddDebugMenu::dragTo(engine::DisplayObject& piece, float x, float y, nlohmann::json& design,
                          const PieceKind& kind) {
  piece.setPosition(grid_.snap(x), grid_.snap(y));
  nlohmann::json* record = ensureRecord(piece, design, kind);
  if (!record) return;
  (*record)["xposition"] = piece.x();
  (*record)["yposition"] = piece.y();
  if (kind.drag == DragCarries::Size) {
    const auto [w, h] = recordSize(kind, piece);
    (*record)["width"] = w;
    (*record)["height"] = h;
  }
  if (kind.drag == DragCarries::Power) (*record)["power"] = pieceOf(piece)->power();
}

void AddDebugMenu::toggleSliders(engine::DisplayObject& piece, nlohmann::json& design, const PieceKind& kind) {
  engine::Group* group = piece.parent();
  if (!editor::editedInPlace(kind) || !group) return;
  if (!panel_.open()) {
    panel_.switchOptions(*group, piece, design, kind, editor::panelOptions(kind));
  } else {
    panel_.close(piece, design, kind);  // whichever piece it was opened for
  }
}

void AddDebugMenu::deletePiece(engine::DisplayObject& piece, nlohmann::json& design, const PieceKind& kind) {
  const int index = editor::indexOf(piece);
  if (panel_.edits(piece)) panel_.close(piece, design, kind);
  piece.removeSelf();
  if (index > 0 && design.is_object()) {
    const int count = pieceCount(design, kind.name);  // before the list shrinks
    editor::eraseRecord(design, kind.name, index);
    design[editor::countKey(kind.name)] = std::max(0, count - 1);
    // The records behind moved down one place; so do the pieces standing for them.
    for (const Edited& e : edited_) {
      engine::DisplayObject* other = e.piece.get();
      Piece* info = other ? pieceOf(*other) : nullptr;
      const int at = other ? editor::indexOf(*other) : 0;
      if (info && e.kind == &kind && at > index) info->index = at - 1;
    }
  }
  std::erase_if(edited_, [](const Edited& e) { return !e.piece.alive(); });
  storeDesign();
}

void AddDebugMenu::addGuideLines(engine::Group& group) {
  auto& display = game_.engine.display();
  for (const bool horizontal : {true, false}) {
    engine::Group& guide = display.newGroup(&group);
    engine::Rect& grip = display.newRect(guide, 240, 180, horizontal ? 480 : kGuideGrip, horizontal ? kGuideGrip : 480);
    grip.setFillColor({0, 0, 0, 0});
    engine::Rect& line = display.newRect(guide, 240, 180, horizontal ? 480 : 1, horizontal ? 1 : 480);
    line.setFillColor({0, 0, 0, 1});
    engine::Handle<engine::Group> self = guide.groupHandle();
    auto mark = std::make_shared<float>(0);
    guide.addTouchListener([this, self, mark, horizontal](const engine::TouchEvent& e) {
      engine::Group* g = self.get();
      if (!g) return true;
      if (e.phase == engine::TouchPhase::Began) {
        game_.engine.input().setFocus(g, e.id);
        *mark = horizontal ? g->y() : g->x();
      } else if (e.phase == engine::TouchPhase::Moved) {
        if (horizontal) {
          g->setY(*mark + (e.y - e.yStart));
        } else {
          g->setX(*mark + (e.x - e.xStart));
        }
      } else {
        game_.engine.input().setFocus(nullptr, e.id);
      }
      return true;
    });
  }
}

}  // namespace vimbrel
