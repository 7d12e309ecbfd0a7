/*
 * Translates between a piece on screen and its entry in the design, where each kind has a count
 * and a list under keys made from its name. Indices are 1-based for callers and become array
 * positions only in here. Looking up or erasing at an index outside the list does nothing, while
 * the functions that add a record first make sure there is a list to hold it.
 */
#include "editor/editor_kinds.h"

#include <algorithm>
#include <cstddef>

#include "play/piece.h"

namespace vimbrel::editor {

bool editedInPlace(const PieceKind& kind) { return kind.panel != PanelClass::None; }

OptionSwitches panelOptions(const PieceKind& kind) {
  OptionSwitches opens;
  for (std::size_t i = 0; i < kSliderOptions; ++i) {
    const bool enabled = kind.sliders & sliderBit(static_cast<SliderOption>(i));
    opens[i] = enabled ? OptionSwitch::Enable : OptionSwitch::Leave;
  }
  return opens;
}

nlohmann::json recordFromPiece(const PieceKind& kind, const engine::DisplayObject& piece, double builtRotation) {
  const auto [w, h] = recordSize(kind, piece);
  nlohmann::json record{{"xposition", piece.x()}, {"yposition", piece.y()}, {"width", w}, {"height", h}};
  // The rotation comes from the caller, because a piston does not show the one it was built with.
  if (kind.turning == Turning::Turns) record["rotation"] = builtRotation;
  if (kind.drag == DragCarries::Power) {
    if (const Piece* p = pieceOf(piece)) record["power"] = p->power();
  }
  return record;
}

std::string countKey(std::string_view kind) { return std::string(kind) + "Count"; }
std::string listKey(std::string_view kind) { return std::string(kind) + "Int"; }

nlohmann::json& placementList(nlohmann::json& design, std::string_view kind) {
  nlohmann::json& list = design[listKey(kind)];
  // Also catches a key that [] has just created, whose value is null.
  if (!list.is_array()) list = nlohmann::json::array();
  return list;
}

nlohmann::json* recordAt(nlohmann::json& design, std::string_view kind, int index) {
  if (!design.is_object() || index < 1) return nullptr;
  auto it = design.find(listKey(kind));
  if (it == design.end() || !it->is_array() || static_cast<std::size_t>(index) > it->size()) return nullptr;
  nlohmann::json& record = (*it)[static_cast<std::size_t>(index - 1)];
  return record.is_object() ? &record : nullptr;
}

nlohmann::json* putRecord(nlohmann::json& design, std::string_view kind, int index, nlohmann::json record) {
  nlohmann::json& list = placementList(design, kind);
  // With 2 records, index 3 appends and index 4 is refused. The pointer returned is good only
  // until the list next grows or shrinks.
  if (index < 1 || static_cast<std::size_t>(index) > list.size() + 1) return nullptr;  // a list keeps no gap
  const auto at = static_cast<std::size_t>(index) - 1;
  if (at == list.size()) list.push_back(nullptr);
  list[at] = std::move(record);
  return &list[at];
}

void insertRecord(nlohmann::json& design, const PieceKind& kind, int index, nlohmann::json record) {
  nlohmann::json& list = placementList(design, kind.name);
  // Never past the end: a list with a gap is no list to build from.
  const auto at = std::min(static_cast<std::size_t>(index < 1 ? 1 : index) - 1, list.size());
  // A default placement standing here is only a filler and is overwritten; anything else moves
  // back one place. With records A and B and a count of 1, a piece added at index 2 gives A, new,
  // B.
  if (at < list.size() && list[at] == defaultPlacement(kind)) {
    list[at] = std::move(record);
  } else {
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(record));
  }
}

void eraseRecord(nlohmann::json& design, std::string_view kind, int index) {
  if (!design.is_object() || index < 1) return;
  auto it = design.find(listKey(kind));
  if (it == design.end() || !it->is_array() || static_cast<std::size_t>(index) > it->size()) return;
  it->erase(static_cast<std::size_t>(index - 1));
}

// A negative index becomes 0 too, so callers need only test for below 1.
int indexOf(const engine::DisplayObject& piece) {
  const Piece* p = pieceOf(piece);
  if (!p) return 0;
  return p->index > 0 ? p->index : 0;
}

}  // namespace vimbrel::editor
