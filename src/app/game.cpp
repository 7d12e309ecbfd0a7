#include "app/game.h"

namespace vimbrel {

Game::Game(engine::Engine& theEngine)
    : engine(theEngine), sound(theEngine.audio()), addMenu(*this), addObject(*this), guidance(*this), hints(*this), addDebugMenu(*this), gameLogic(*this), ultimateInteractions(*this) {}

void Game::programEntry() {
  // The status bar is a phone's; there is none to hide here.
  GCLoggedIn = false;
  backShown = true;
  debug = engine.options().debug;
  started = false;
  engine.display().setBackgroundColor(kSceneBackground);
  saveTable = ensureSaveTable(engine.preferences(), engine.trace());
  // A player who switched sound off hears nothing, from the first frame on.
  if (saveTable.sound.boolean) sound.muteAll();
  engine.scenes().gotoScene("loading");
}

void Game::saveTheTable() { saveSaveTable(engine.preferences(), saveTable); }

void Game::reloadTheTable() {
  if (auto stored = loadSaveTable(engine.preferences(), engine.trace())) saveTable = std::move(*stored);
}

}  // namespace vimbrel
