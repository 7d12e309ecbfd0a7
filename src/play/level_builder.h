// The level builder: the build pass, which turns a design record into
// pieces kind by kind in build order (later kinds are drawn above earlier
// ones, the men above everything), and what a level asks of the module
// `addDebugMenu`: to build it (in editor mode with the inspector first) and
// to make its pieces editable. The editor sits above play (it edits play's
// pieces and makes them with `addObject`), so play reaches it through the
// interface; AddDebugMenu is the one LevelBuilder of a run.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>

namespace engine {
class DisplayObject;
class Group;
}  // namespace engine

namespace vimbrel {

class AddObject;
struct PieceKind;

/// The build pass: every piece of the design record, kind by kind in build
/// order; an index without a placement record is skipped.
void buildLevel(AddObject& add, engine::Group& group, nlohmann::json& design);
/// One piece of a kind from its placement record, with `index` as its identifier.
void buildPiece(AddObject& add, engine::Group& group, nlohmann::json& design, const PieceKind& kind,
                const nlohmann::json& placement, int index);

class LevelBuilder {
 public:
  virtual ~LevelBuilder() = default;

  /// Builds the level from its design record; in editor mode the inspector
  /// and its palette first (the palette goes into `editorLayer`).
  virtual void addInspector(engine::Group& group, engine::Group& editorLayer, nlohmann::json& design) = 0;
  /// Editor mode: gives a placed piece its editing handlers. `builtRotation`
  /// is the rotation the piece was made with where it does not show it (the piston).
  virtual void attachEditing(engine::DisplayObject& piece, nlohmann::json& design, const PieceKind& kind,
                             std::optional<double> builtRotation = std::nullopt) = 0;
  /// Editor mode: the two movable guide lines through the screen centre.
  virtual void addGuideLines(engine::Group& group) = 0;
};

}  // namespace vimbrel
