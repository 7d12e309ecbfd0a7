// Nothing the player must see lies under the controls, the men counters, the
// lives display or a teaching line: every shipped level is built from the
// shipped design file, at the screen sizes players use, and the outline of
// every piece is held against each of those rectangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "app/game.h"
#include "level_play.h"
#include "play/add_menu.h"
#include "play/guidance.h"
#include "play/level_catalogue.h"
#include "play/piece.h"
#include "support.h"

namespace {

using Quad = std::array<engine::Point, 4>;

// The object's own rectangle on the screen (its four corners, turned as it is drawn).
Quad corners(const engine::DisplayObject& o) {
  const engine::Affine world = o.worldTransform();
  const float left = -o.anchorX() * o.width(), top = -o.anchorY() * o.height();
  const float right = left + o.width(), bottom = top + o.height();
  return {world.apply({left, top}), world.apply({right, top}), world.apply({right, bottom}),
          world.apply({left, bottom})};
}

// The drawn outlines of an object: its own, or those of everything in it.
void outlines(const engine::DisplayObject& o, std::vector<Quad>& out) {
  if (o.removed() || !o.isVisible() || o.alpha() <= 0.01f) return;
  if (o.kind() == engine::DisplayObject::Kind::Group) {
    for (const auto& child : static_cast<const engine::Group&>(o).children()) outlines(*child, out);
    return;
  }
  if (o.width() > 0 && o.height() > 0) out.push_back(corners(o));
}

// Two convex quadrilaterals overlap by more than `slack` units (separating axes).
bool overlap(const Quad& a, const Quad& b, float slack = 0.5f) {
  for (const Quad* q : {&a, &b}) {
    for (std::size_t i = 0; i < 4; ++i) {
      const engine::Point p = (*q)[i], n = (*q)[(i + 1) % 4];
      const float ax = -(n.y - p.y), ay = n.x - p.x, length = std::hypot(ax, ay);
      if (length == 0) continue;
      auto span = [&](const Quad& s) {
        float lo = INFINITY, hi = -INFINITY;
        for (const engine::Point c : s) {
          const float d = (c.x * ax + c.y * ay) / length;
          lo = std::min(lo, d), hi = std::max(hi, d);
        }
        return std::pair{lo, hi};
      };
      const auto [alo, ahi] = span(a);
      const auto [blo, bhi] = span(b);
      if (ahi - blo <= slack || bhi - alo <= slack) return false;
    }
  }
  return true;
}

Quad shifted(Quad q, float dx) {
  for (engine::Point& c : q) c.x += dx;
  return q;
}

std::string describe(const Quad& q) {
  float l = INFINITY, t = INFINITY, r = -INFINITY, b = -INFINITY;
  for (const engine::Point c : q) l = std::min(l, c.x), t = std::min(t, c.y), r = std::max(r, c.x), b = std::max(b, c.y);
  std::ostringstream s;
  s << "x " << l << ".." << r << ", y " << t << ".." << b;
  return s.str();
}

struct Marked {
  std::string name;
  Quad outline;
  bool menOnly = false;  // unseen, but it takes the touches meant for a man beneath
};

class HudClearance : public ::testing::TestWithParam<engine::PixelSize> {};

TEST_P(HudClearance, NoPieceOfAnyShippedLevelLiesUnderTheHud) {
  engine::Options options;
  options.size = GetParam();
  testing_support::HeadlessGame headless(options);
  headless.enter();
  vimbrel::Game& game = headless.game();
  std::vector<std::string> faults;

  for (int level = 1; level <= 72; ++level) {
    headless.engine().scenes().gotoScene(vimbrel::levelSceneName(level));
    headless.frames(1);
    ASSERT_EQ(headless.engine().scenes().currentName(), vimbrel::levelSceneName(level));
    engine::Group& scene = *headless.engine().scenes().currentGroup();

    std::vector<Marked> hud;
    auto mark = [&hud](const std::string& name, engine::DisplayObject* o, bool menOnly = false) {
      if (!o) return;
      std::vector<Quad> qs;
      outlines(*o, qs);
      for (const Quad& q : qs) hud.push_back({name, q, menOnly});
    };
    mark("the pause arrow", game.addMenu.openButton.get());
    mark("the basket", game.addMenu.basketImage.get());
    mark("the heart", game.addMenu.livesImage.get());
    mark("the lives count", game.livesText.get());
    std::vector<engine::DisplayObject*> found;
    level_play::collect(scene, [](engine::DisplayObject& o) {
      const auto* image = o.kind() == engine::DisplayObject::Kind::Image ? static_cast<engine::Image*>(&o) : nullptr;
      return image && (image->path() == "assets/startButton.png" || image->path() == "assets/sideMenu/pauseMenuDim.png");
    }, found);
    for (engine::DisplayObject* o : found) {
      const bool pauseArea = static_cast<engine::Image*>(o)->path() == "assets/sideMenu/pauseMenuDim.png";
      if (pauseArea) {
        hud.push_back({"the pause control's touch area", corners(*o), true});
      } else {
        mark("the start button", o);
      }
    }
    // The counters: the black row, and as many yellow icons on its spots as
    // men can be chosen (on the last stage more than the hidden row).
    std::vector<engine::DisplayObject*> men;
    level_play::collect(scene, [](engine::DisplayObject& o) { return vimbrel::tagOf(o) == "man2"; }, men);
    const vimbrel::LevelInfo info = vimbrel::levelInfo(level);
    const std::size_t choosable = info.hidesMenCount ? std::max<std::size_t>(men.size(), 1) : static_cast<std::size_t>(info.toSelect);
    if (!game.addMenu.blackmanTable.empty() && game.addMenu.blackmanTable[0].get()) {
      const Quad first = corners(*game.addMenu.blackmanTable[0].get());
      for (std::size_t i = 0; i < choosable; ++i) {
        hud.push_back({"men counter " + std::to_string(i + 1), shifted(first, 20.0f * static_cast<float>(i))});
      }
    }
    // The level's teaching line, and the line a start before any choice shows.
    if (engine::Text* line = game.guidance.line.get()) mark("the teaching line", line->parent());
    game.guidance.nudge(scene);
    for (const auto& child : scene.children()) {
      if (child->kind() != engine::DisplayObject::Kind::Group) continue;
      for (const auto& inner : static_cast<engine::Group&>(*child).children()) {
        if (inner->kind() == engine::DisplayObject::Kind::Text &&
            static_cast<engine::Text&>(*inner).text() == "Touch a man first, then press start") {
          mark("the nudge line", child.get());
        }
      }
    }

    std::vector<engine::DisplayObject*> pieces;
    level_play::collect(scene, [](engine::DisplayObject& o) { return vimbrel::pieceOf(o) != nullptr; }, pieces);
    ASSERT_FALSE(pieces.empty()) << "level " << level;
    for (engine::DisplayObject* piece : pieces) {
      const bool isMan = vimbrel::tagOf(*piece) == "man2";
      std::vector<Quad> qs;
      outlines(*piece, qs);
      for (const Quad& q : qs) {
        for (const Marked& h : hud) {
          if (h.menOnly && !isMan) continue;
          if (overlap(q, h.outline)) {
            faults.push_back("level " + std::to_string(level) + ": a " +
                             (isMan ? std::string("man") : vimbrel::tagOf(*piece) + " piece") + " (" +
                             describe(q) + ") under " + h.name);
          }
        }
      }
    }
  }
  // One line for each piece under each part (a part's outlines are several).
  std::sort(faults.begin(), faults.end());
  faults.erase(std::unique(faults.begin(), faults.end()), faults.end());
  std::string all;
  for (const std::string& f : faults) all += f + "\n";
  EXPECT_TRUE(faults.empty()) << faults.size() << " overlaps at " << GetParam().width << "x" << GetParam().height
                              << ":\n" << all;
}

// The sizes: the field at 1x, the default window (2x), a wide phone, a 4x screen.
INSTANTIATE_TEST_SUITE_P(Sizes, HudClearance,
                         ::testing::Values(engine::PixelSize{480, 360}, engine::PixelSize{960, 720},
                                           engine::PixelSize{1334, 750}, engine::PixelSize{2048, 1536}),
                         [](const auto& size) {
                           return std::to_string(size.param.width) + "x" + std::to_string(size.param.height);
                         });

}  // namespace
