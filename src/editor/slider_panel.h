// The property slider panel: sliders that resize, turn and power one piece
// live, and on release write the new values into its placement record,
// rebuild its body and store the design; a row of digits for a man's order
// mark; the X that closes it all, and the outline round the piece it edits.
// The controls lie in the level's editor layer, so they go with the level.
#pragma once

#include <array>
#include <functional>

#include <nlohmann/json.hpp>

#include "engine/display/display_object.h"
#include "play/piece_kinds.h"

namespace vimbrel {
class Game;
}  // namespace vimbrel

namespace vimbrel::editor {

/// What one call of the panel does with an option: show its control, remove it, or leave it be.
enum class OptionSwitch { Leave, Enable, Delete };
using OptionSwitches = std::array<OptionSwitch, kSliderOptions>;

class SliderPanel final {
 public:
  /// What the panel asks of the editor around it: the piece's placement
  /// record (made from the piece when there is none), and a store of the design.
  struct Hooks {
    std::function<nlohmann::json*(engine::DisplayObject& piece, nlohmann::json& design, const PieceKind& kind)>
        record;
    std::function<void()> store;
  };

  SliderPanel(Game& game, Hooks hooks) : game_(game), hooks_(std::move(hooks)) {}

  /// A level is entered: its controls go into `editorLayer`, and none is open.
  void enter(engine::Group& editorLayer);
  /// Opens or closes options for one piece of `kind`; the X control goes
  /// into `group`, the group holding the piece.
  void switchOptions(engine::Group& group, engine::DisplayObject& piece, nlohmann::json& design,
                     const PieceKind& kind, const OptionSwitches& switches);
  /// Closes every option, whichever piece they were opened for.
  void close(engine::DisplayObject& piece, nlohmann::json& design, const PieceKind& kind);
  /// At least one option control exists.
  bool open() const;
  /// The panel was opened for this piece.
  bool edits(const engine::DisplayObject& piece) const { return piece_.get() == &piece; }

 private:
  void addSlider(SliderOption option, int slot, engine::DisplayObject& piece, nlohmann::json& design,
                 const PieceKind& kind);
  void addOrderDigits(int slot, engine::DisplayObject& piece, nlohmann::json& design, const PieceKind& kind);
  void addCloseControl(engine::Group& group, engine::DisplayObject& piece, nlohmann::json& design,
                       const PieceKind& kind);
  /// Outlines the piece the panel edits, following it, until the X goes.
  void markPiece(engine::DisplayObject& piece);
  void apply(SliderOption option, int value, engine::DisplayObject& piece, nlohmann::json& design,
             const PieceKind& kind, engine::Text* label);
  void commit(SliderOption option, engine::DisplayObject& piece, nlohmann::json& design, const PieceKind& kind);

  Game& game_;
  Hooks hooks_;
  engine::Handle<engine::Group> layer_;
  // One control per option, the X, the piece they edit and the outline round it.
  std::array<engine::Handle<engine::Group>, kSliderOptions> controls_;
  engine::Handle<engine::DisplayObject> closeControl_;
  engine::Handle<engine::DisplayObject> piece_;
  engine::Handle<engine::DisplayObject> mark_;
};

}  // namespace vimbrel::editor
