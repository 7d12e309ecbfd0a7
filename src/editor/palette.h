// The inspector's palette: the panel across the top of the level with its
// two arrows, and the sideways-scrolling strip with one icon per piece kind
// in palette order, each drawn as its row in the table of kinds says. A
// touch that ends on an icon asks for a piece of its kind; a sideways slide
// scrolls the strip and asks for nothing.
#pragma once

#include <functional>

#include "engine/display/display_object.h"

namespace vimbrel {
class Game;
struct PieceKind;
}  // namespace vimbrel

namespace vimbrel::editor {

class Palette final {
 public:
  using Add = std::function<void(engine::Group& scene, const PieceKind& kind)>;

  /// Draws the panel and its arrows into `scene` (beneath the pieces built
  /// after) and the strip into `editorLayer`; a touch on an icon calls `add`.
  void show(Game& game, engine::Group& scene, engine::Group& editorLayer, Add add);
  /// The panel above the pieces built since, below the strip.
  void raise();

 private:
  engine::Handle<engine::DisplayObject> panel_;
};

}  // namespace vimbrel::editor
