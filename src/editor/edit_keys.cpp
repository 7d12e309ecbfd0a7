// The editor's keys and what hangs on them: undo and redo of every stored
// edit (Ctrl+Z, Ctrl+Shift+Z or Ctrl+Y), the 5-unit grid that dragged
// pieces snap to (G), the level check (C), and every store of the design
// with its history step.
#include <string>

#include "app/game.h"
#include "editor/add_debug_menu.h"
#include "engine/display/display.h"
#include "engine/input/keys.h"
#include "engine/runtime/engine.h"
#include "play/level_catalogue.h"
#include "play/level_design.h"

namespace vimbrel {
namespace {

// The playing field inside the walls, where the grid is drawn.
constexpr float kFieldLeft = 20, kFieldRight = 460, kFieldTop = 80, kFieldBottom = 340;
// Every line faint, every tenth (50 units) stronger, so places can be counted.
constexpr engine::Color kFineLine{0, 0, 0, 0.12f};
constexpr engine::Color kMajorLine{0, 0, 0, 0.35f};

bool major(float at) { return static_cast<int>(at) % 50 == 0; }

}  // namespace

void AddDebugMenu::storeDesign() {
  saveLevelDesign(game_, game_.levelDesign);
  if (design_ && history_.stored(*design_)) {
    traceRecord("edit");
    if (auto* answer = checkPanel_.get()) answer->removeSelf();  // it told of the level before this edit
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
    checkLevel();
    return true;
  }
  if (chord == "g") {
    snap_ = !snap_;
    showGrid();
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

void AddDebugMenu::addGrid(engine::Group& group) {
  auto& display = game_.engine.display();
  engine::Group& grid = display.newGroup(&group);
  for (float x = kFieldLeft; x <= kFieldRight; x += kGrid) {
    display.newRect(grid, x, (kFieldTop + kFieldBottom) / 2, 1, kFieldBottom - kFieldTop)
        .setFillColor(major(x) ? kMajorLine : kFineLine);
  }
  for (float y = kFieldTop; y <= kFieldBottom; y += kGrid) {
    display.newRect(grid, (kFieldLeft + kFieldRight) / 2, y, kFieldRight - kFieldLeft, 1)
        .setFillColor(major(y) ? kMajorLine : kFineLine);
  }
  engine::Text& label = display.newText(grid, "Snap to grid: 5 (G)", kFieldLeft + 55, kFieldBottom - 8, kFontName, 10);
  label.setFillColor(kBlack);
  grid_ = grid.groupHandle();
  showGrid();
}

void AddDebugMenu::showGrid() {
  if (engine::Group* grid = grid_.get()) grid->setVisible(snap_);
}

}  // namespace vimbrel
