// The editor's keys: undo and redo of every stored edit (Ctrl+Z,
// Ctrl+Shift+Z or Ctrl+Y), the grid that dragged pieces snap to (G) and the
// level check (C); and every store of the design with its history step.
#include <string>

#include "app/game.h"
#include "editor/add_debug_menu.h"
#include "engine/input/keys.h"
#include "engine/runtime/engine.h"
#include "play/level_catalogue.h"
#include "play/level_design.h"

namespace vimbrel {

void AddDebugMenu::storeDesign() {
  saveLevelDesign(game_, game_.levelDesign);
  if (design_ && history_.stored(*design_)) {
    traceRecord("edit");
    check_.dismiss();  // it told of the level before this edit
  }
}

void AddDebugMenu::traceRecord(const char* step) {
  if (!design_) return;
  // The record as stored, so a run's edits and undos can be followed and compared.
  game_.engine.trace().write("edit", {{"step", step}, {"level", level_}, {"record", design_->dump()}});
}

bool AddDebugMenu::onKey(const engine::KeyPress& press) {
  const std::string chord = press.chord();
  if (chord == "ctrl+z") {
    if (auto record = history_.undo()) restore(std::move(*record), "undo");
    return true;
  }
  if (chord == "ctrl+shift+z" || chord == "ctrl+y") {
    if (auto record = history_.redo()) restore(std::move(*record), "redo");
    return true;
  }
  if (chord == "c") {
    check_.start(level_, editorLayer_);
    return true;
  }
  if (chord == "g") {
    grid_.toggle();
    return true;
  }
  return false;
}

void AddDebugMenu::restore(nlohmann::json record, const char* step) {
  if (!design_) return;
  *design_ = std::move(record);
  // An attempt starts with nobody chosen: the entry that follows sets this anyway.
  if (design_->contains("selected")) (*design_)["selected"] = 0;
  saveLevelDesign(game_, game_.levelDesign);
  traceRecord(step);
  // The level is built again from what is stored, as a restart would.
  game_.engine.scenes().gotoScene(levelSceneName(level_));
}

}  // namespace vimbrel
