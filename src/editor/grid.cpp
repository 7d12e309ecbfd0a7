/*
 * Draws the grid lines and rounds dragged positions to the same step, both ruled by one switch.
 * The switch outlasts a level but the drawn group is replaced by each add, which then shows or
 * hides the new one to match.
 */
#include "editor/grid.h"

#include <cmath>

#include "app/game.h"
#include "engine/display/display.h"

namespace vimbrel::editor {
namespace {

// The playing field inside the walls, where the grid is drawn.
constexpr float kFieldLeft = 20, kFieldRight = 460, kFieldTop = 80, kFieldBottom = 340;
// Every line faint, every tenth (50 units) stronger, so places can be counted.
constexpr engine::Color kFineLine{0, 0, 0, 0.12f};
constexpr engine::Color kMajorLine{0, 0, 0, 0.35f};

// The lines stand at whole multiples of 5, so the cast loses nothing.
bool major(float at) { return static_cast<int>(at) % 50 == 0; }

}  // namespace

void Grid::add(engine::Display& display, engine::Group& group) {
  engine::Group& grid = display.newGroup(&group);
  for (float x = kFieldLeft; x <= kFieldRight; x += kStep) {
    display.newRect(grid, x, (kFieldTop + kFieldBottom) / 2, 1, kFieldBottom - kFieldTop)
        .setFillColor(major(x) ? kMajorLine : kFineLine);
  }
  for (float y = kFieldTop; y <= kFieldBottom; y += kStep) {
    display.newRect(grid, (kFieldLeft + kFieldRight) / 2, y, kFieldRight - kFieldLeft, 1)
        .setFillColor(major(y) ? kMajorLine : kFineLine);
  }
  engine::Text& label = display.newText(grid, "Snap to grid: 5 (G)", kFieldLeft + 55, kFieldBottom - 8, kFontName, 10);
  label.setFillColor(kBlack);
  group_ = grid.groupHandle();
  show();
}

void Grid::toggle() {
  snap_ = !snap_;
  show();
}

// 47 is 9.4 steps and lands on 45; 47.5 is 9.5 steps and lands on 50.
float Grid::snap(float at) const { return snap_ ? std::round(at / kStep) * kStep : at; }

// Without a living group only the switch changes, and the next add applies it.
void Grid::show() {
  if (engine::Group* grid = group_.get()) grid->setVisible(snap_);
}

}  // namespace vimbrel::editor
