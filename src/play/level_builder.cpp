/*
 * Walks the table of piece kinds and hands each usable placement record to its kind's own `add`,
 * so the table's order is the build order.
 */
#include "play/level_builder.h"

#include "play/level_design.h"
#include "play/piece_kinds.h"

namespace vimbrel {

// A `circleCount` of 5 over three listed records runs `i` from 1 to 3.
void buildLevel(AddObject& add, engine::Group& group, nlohmann::json& design) {
  for (const PieceKind& kind : pieceKinds()) {
    const int count = pieceCount(design, kind.name);
    for (int i = 1; i <= count; ++i) {
      const nlohmann::json* placement = placementRecord(design, kind.name, i);
      if (!placement) continue;  // an index without a record is skipped
      buildPiece(add, group, design, kind, *placement, i);
    }
  }
}

void buildPiece(AddObject& add, engine::Group& group, nlohmann::json& design, const PieceKind& kind,
                const nlohmann::json& placement, int index) {
  // A kind with no `add` set builds nothing from its records.
  if (kind.add) kind.add(add, group, design, placement, index);
}

}  // namespace vimbrel
