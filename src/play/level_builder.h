// What a level asks of the module `addDebugMenu`: to build it from its
// design record and, in editor mode, to make its pieces editable. The editor
// sits above play (it edits play's pieces and makes them with `addObject`),
// so play reaches it through this; AddDebugMenu is the one builder of a run.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace engine {
class DisplayObject;
class Group;
}  // namespace engine

namespace vimbrel {

class LevelBuilder {
 public:
  virtual ~LevelBuilder() = default;

  /// Builds the level from its design record; in editor mode the inspector
  /// and its palette first (the palette goes into `editorLayer`).
  virtual void addInspector(engine::Group& group, engine::Group& editorLayer, nlohmann::json& design) = 0;
  /// Editor mode: gives a placed piece its editing handlers. `builtRotation`
  /// is the rotation the piece was made with where it does not show it (the piston).
  virtual void attachEditing(engine::DisplayObject& piece, nlohmann::json& design,
                             std::string_view kind,
                             std::optional<double> builtRotation = std::nullopt) = 0;
  /// Editor mode: the two movable guide lines through the screen centre.
  virtual void addGuideLines(engine::Group& group) = 0;
};

}  // namespace vimbrel
