// The module `addDebugMenu`: the level builder, and in editor mode the level
// editor around it. The build pass turns a design record into pieces, kind
// by kind in build order, so later kinds are drawn above earlier ones and
// the men above everything.
#pragma once

#include <nlohmann/json.hpp>

#include "engine/display/display_object.h"

namespace vimbrel {

class Game;
struct LevelEntry;

class AddDebugMenu final {
 public:
  explicit AddDebugMenu(Game& game) : game_(game) {}
  AddDebugMenu(const AddDebugMenu&) = delete;
  AddDebugMenu& operator=(const AddDebugMenu&) = delete;

  /// Builds the level from its design record (the editor comes with editor mode).
  void addInspector(engine::Group& group, engine::Group& editorLayer, nlohmann::json& design, LevelEntry* entry);
  /// The build pass alone.
  void buildPass(engine::Group& group, nlohmann::json& design, LevelEntry* entry);

 private:
  Game& game_;
};

}  // namespace vimbrel
