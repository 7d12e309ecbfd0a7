// The module `addDebugMenu`: the level builder, and in editor mode the level
// editor around it. The build pass turns a design record into pieces, kind
// by kind in build order, so later kinds are drawn above earlier ones and
// the men above everything. In editor mode a level also shows the inspector
// with its palette of piece kinds, the placed pieces take drags, holds and
// double taps, and the property slider panel resizes, turns and powers them;
// every change is stored at once under "levelDesignFile".
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "editor/edit_history.h"
#include "engine/display/display_object.h"
#include "engine/physics/physics.h"
#include "play/level_builder.h"
#include "play/piece_kinds.h"

namespace engine {
class ChildProcess;
struct KeyPress;
}  // namespace engine

namespace vimbrel {

class Game;

/// What one call of the panel does with an option: show its control, remove it, or leave it be.
enum class OptionSwitch { Leave, Enable, Delete };
using OptionSwitches = std::array<OptionSwitch, kSliderOptions>;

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
                          const PieceKind& kind, const OptionSwitches& switches);
  /// At least one option control of the panel exists.
  bool panelOpen() const;
  /// Pieces dragged in the editor land on this grid while snapping is on.
  static constexpr float kGrid = 5;
  bool snapping() const { return snap_; }

 private:
  struct Edited {
    engine::Handle<engine::DisplayObject> piece;
    const PieceKind* kind = nullptr;
    double builtRotation = 0;
  };

  void addPiece(engine::Group& group, nlohmann::json& design, const PieceKind& kind);
  void deletePiece(engine::DisplayObject& piece, nlohmann::json& design, const PieceKind& kind);
  void toggleSliders(engine::DisplayObject& piece, nlohmann::json& design, const PieceKind& kind);
  void closePanel(engine::DisplayObject& piece, nlohmann::json& design, const PieceKind& kind);
  void addSlider(SliderOption option, int slot, engine::DisplayObject& piece, nlohmann::json& design,
                 const PieceKind& kind);
  void addOrderDigits(int slot, engine::DisplayObject& piece, nlohmann::json& design, const PieceKind& kind);
  /// Outlines the piece the panel edits, following it, until the X goes.
  void markPanelPiece(engine::DisplayObject& piece);
  void addCloseControl(engine::Group& group, engine::DisplayObject& piece, nlohmann::json& design,
                       const PieceKind& kind);
  void commitSlider(SliderOption option, engine::DisplayObject& piece, nlohmann::json& design,
                    const PieceKind& kind);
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
  void addGrid(engine::Group& group);
  /// Has the level tool measure the level as stored and shows its answer.
  void checkLevel();
  void showCheck(const std::vector<std::string>& lines);
  void showGrid();
  void traceRecord(const char* step);

  Game& game_;
  // The level being edited: its record and number, where the panel's
  // sliders go, and the pieces with their kinds, so a deletion can renumber
  // the ones behind it.
  nlohmann::json* design_ = nullptr;
  int level_ = 0;
  engine::Handle<engine::Group> editorLayer_;
  std::vector<Edited> edited_;
  // The panel: one control per option, the X, and the piece they edit.
  std::array<engine::Handle<engine::Group>, kSliderOptions> controls_;
  engine::Handle<engine::DisplayObject> closeControl_;
  engine::Handle<engine::DisplayObject> panelPiece_;
  // The outline round the piece the panel edits, while the X stands.
  engine::Handle<engine::DisplayObject> panelMark_;
  // Run-wide, so they outlast the rebuild an undo makes.
  editor::EditHistory history_;
  bool snap_ = false;
  engine::Handle<engine::Group> grid_;
  // The check running now (owned by its frame listener), and its answer on screen.
  std::weak_ptr<engine::ChildProcess> check_;
  engine::Handle<engine::Group> checkPanel_;
};

}  // namespace vimbrel
