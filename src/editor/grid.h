// The editor's grid (key G): a 5-unit grid drawn over the playing field
// that dragged pieces snap to while it is on. Run-wide, so it stays on over
// the rebuild an undo makes; drawn afresh on every level.
#pragma once

#include "engine/display/handle.h"

namespace engine {
class Display;
class Group;
}  // namespace engine

namespace vimbrel::editor {

class Grid final {
 public:
  /// Pieces dragged in the editor land on this grid while snapping is on.
  static constexpr float kStep = 5;

  /// Draws the grid into the level, shown while snapping is on.
  void add(engine::Display& display, engine::Group& group);
  /// Snapping on or off, the grid shown or hidden with it.
  void toggle();
  bool snapping() const { return snap_; }
  /// A dragged piece's place on the grid while snapping is on, else as it is.
  float snap(float at) const;

 private:
  void show();

  bool snap_ = false;
  engine::Handle<engine::Group> group_;
};

}  // namespace vimbrel::editor
