// The module `guidance`: teaching inside the levels, since a fresh record has
// the tips tutorial off. The first levels of stage 1 show one short line
// under the floor, and level 7 (the first that asks for two men) the
// order rule; the line goes once the player has chosen. A start with no man
// chosen nudges toward the men, to be seen and heard.
#pragma once

#include <string>

#include "engine/display/display_object.h"

namespace vimbrel {

class Game;

class Guidance final {
 public:
  explicit Guidance(Game& game) : game_(game) {}
  Guidance(const Guidance&) = delete;
  Guidance& operator=(const Guidance&) = delete;

  /// The line a level shows before the first choice; empty for most levels.
  static std::string lineFor(int level);
  /// Shows the level's line under the floor, when it has one.
  void addGuidance(engine::Group& scene, int level);
  /// The player has chosen a man: the line fades away for this level.
  void manChosen();
  /// The start was pressed with no man chosen: rings go out from every man,
  /// a line says what to do, and the nudge cue sounds.
  void nudge(engine::Group& scene);

  /// The line on screen now (for tests); gone once it has faded.
  engine::Handle<engine::Text> line;

 private:
  engine::Text& addLine(engine::Group& scene, const std::string& text);

  Game& game_;
};

}  // namespace vimbrel
