// The module `addDebugMenu`: the level builder, and in editor mode the level
// editor around it. The build pass (play/level_builder.cpp) turns a design
// record into pieces. In editor mode a level also shows the inspector with
// its palette of piece kinds, the placed pieces take drags, holds and double
// taps, and the property slider panel resizes, turns and powers them; every
// change is stored at once under "levelDesignFile", and can be undone.
//
// AddDebugMenu is the facade the rest of the game knows by the names of the
// design (`addInspector`, `addPropertySliders`); its state lives in types of
// its own: the palette, the slider panel, the undo history, the grid and the
// check, each in its own header here.
#pragma once

#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "editor/edit_history.h"
#include "editor/grid.h"
#include "editor/level_check.h"
#include "editor/palette.h"
#include "editor/slider_panel.h"
#include "engine/display/display_object.h"
#include "play/level_builder.h"
#include "play/piece_kinds.h"

namespace engine {
struct KeyPress;
}  // namespace engine

namespace vimbrel {

class Game;

using editor::OptionSwitch;
using editor::OptionSwitches;

class AddDebugMenu final : public LevelBuilder {
 public:
  explicit AddDebugMenu(Game& game);
  AddDebugMenu(const AddDebugMenu&) = delete;
  AddDebugMenu& operator=(const AddDebugMenu&) = delete;

  /// Builds the level from its design record; in editor mode the inspector
  /// and its palette first (the palette goes into `editorLayer`).
  void addInspector(engine::Group& group, engine::Group& editorLayer, nlohmann::json& design) override;

  // Editor mode; the add-operations of `addObject` call these.

  /// Gives a placed piece its editing handlers: drag, hold to delete, and a
  /// double tap for the property slider panel. `builtRotation` is the
  /// rotation the piece was made with where it does not show it (the piston).
  void attachEditing(engine::DisplayObject& piece, nlohmann::json& design, const PieceKind& kind,
                     std::optional<double> builtRotation = std::nullopt) override;
  /// The two movable guide lines through the screen centre.
  void addGuideLines(engine::Group& group) override;

  /// Opens or closes options of the property slider panel for one piece of
  /// `kind`; the X control goes into `group`, the group holding the piece.
  void addPropertySliders(engine::Group& group, engine::DisplayObject& piece, nlohmann::json& design,
                          const PieceKind& kind, const OptionSwitches& switches) {
    panel_.switchOptions(group, piece, design, kind, switches);
  }
  /// At least one option control of the panel exists.
  bool panelOpen() const { return panel_.open(); }
  bool snapping() const { return grid_.snapping(); }

 private:
  struct Edited {
    engine::Handle<engine::DisplayObject> piece;
    const PieceKind* kind = nullptr;
    double builtRotation = 0;
  };

  void addPiece(engine::Group& group, nlohmann::json& design, const PieceKind& kind);
  void deletePiece(engine::DisplayObject& piece, nlohmann::json& design, const PieceKind& kind);
  void toggleSliders(engine::DisplayObject& piece, nlohmann::json& design, const PieceKind& kind);
  void dragTo(engine::DisplayObject& piece, float x, float y, nlohmann::json& design, const PieceKind& kind);
  /// The piece's placement record, made from the piece when the list holds
  /// something else at its index; nullptr for a piece without an index.
  nlohmann::json* ensureRecord(engine::DisplayObject& piece, nlohmann::json& design, const PieceKind& kind);
  /// Stores the whole design table; a change of the edited record since the
  /// last store becomes one step to undo.
  void storeDesign();

  // Keys of the editor: undo, redo, the grid, the check.
  bool onKey(const engine::KeyPress& press);
  /// Stores a record from the history and builds the level again from it.
  void restore(nlohmann::json record, const char* step);
  void traceRecord(const char* step);

  Game& game_;
  // The level being edited: its record and number, its editor layer, and
  // the pieces with their kinds, so a deletion can renumber the ones behind it.
  nlohmann::json* design_ = nullptr;
  int level_ = 0;
  engine::Handle<engine::Group> editorLayer_;
  std::vector<Edited> edited_;
  editor::Palette palette_;
  editor::SliderPanel panel_;
  // Run-wide, so they outlast the rebuild an undo makes.
  editor::EditHistory history_;
  editor::Grid grid_;
  editor::LevelCheck check_;
};

}  // namespace vimbrel
