// The module `gameLogic`: the level buttons of the stage grids. A locked
// level shows the locked button alone; an unlocked one shows its in-stage
// number and small men that tell how many men the level asks for and how
// many the player has already forecast correctly, and a touch on it enters
// the level (or, for the first level while the tips are on, the tutorial).
// Loaded once per run: the first grid of a run sends one more
// "Accessed Stage Select".
#pragma once

namespace engine {
class Group;
}

namespace vimbrel {

class Game;
struct LevelEntry;

class GameLogic final {
 public:
  explicit GameLogic(Game& game) : game_(game) {}
  GameLogic(const GameLogic&) = delete;
  GameLogic& operator=(const GameLogic&) = delete;

  /// Draws one level button centred at x, y into `group` for a level of
  /// `stage` (1..4), from its entry of the progress record.
  void levelSelect(engine::Group& group, const LevelEntry& entry, float x, float y, int stage);

 private:
  Game& game_;
  // The grid builder announces itself once per run, the first time it is needed.
  bool announced_ = false;
};

}  // namespace vimbrel
