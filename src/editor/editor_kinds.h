// How the level editor changes a design record: the panel a double tap
// opens (from the kind's row in the table of kinds), the record a piece gets
// when it is first changed, and the placement lists, which it never leaves
// with a gap. Records may be strange (a list
// that is no list, a record that is no object): nothing here throws on them.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "editor/slider_panel.h"

namespace vimbrel::editor {

/// Whether a piece of the kind is edited in place (the wrecking ball is not).
bool editedInPlace(const PieceKind& kind);
/// What a double tap on a piece of the kind passes to the slider panel: its sliders enabled.
OptionSwitches panelOptions(const PieceKind& kind);

/// The record a piece without one gets when it is first changed: its place,
/// size and, for the kinds that turn, its rotation, for the piston its
/// power; a man gets no scale and no order.
nlohmann::json recordFromPiece(const PieceKind& kind, const engine::DisplayObject& piece, double builtRotation);

/// Puts the record of a piece just added at a 1-based index: over the
/// kind's default placement standing there, else before what stands there
/// (records behind the count are kept).
void insertRecord(nlohmann::json& design, const PieceKind& kind, int index, nlohmann::json record);

std::string countKey(std::string_view kind);
std::string listKey(std::string_view kind);
/// The kind's placement list; a missing or unusable one becomes an empty list.
nlohmann::json& placementList(nlohmann::json& design, std::string_view kind);
/// The record at a 1-based index, or nullptr when none stands there.
nlohmann::json* recordAt(nlohmann::json& design, std::string_view kind, int index);
/// Puts a record at a 1-based index within the list or just after its end;
/// nullptr past that, as a list keeps no gap.
nlohmann::json* putRecord(nlohmann::json& design, std::string_view kind, int index, nlohmann::json record);
/// Removes whatever stands at a 1-based index; the entries behind move down one.
void eraseRecord(nlohmann::json& design, std::string_view kind, int index);
/// The piece's index (its identifier); 0 when it has none.
int indexOf(const engine::DisplayObject& piece);

}  // namespace vimbrel::editor
