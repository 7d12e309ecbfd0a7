// The scene registry: every scene name of the game and what makes it. It
// sits at the top of the house because it names every screen.
#pragma once

namespace vimbrel {

class Game;

/// Every scene of the game, by name.
void registerScenes(Game& game);

}  // namespace vimbrel
