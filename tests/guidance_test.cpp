// Teaching in the levels: the line of the first levels and of the first level
// of two men, gone once a man is chosen, and the nudge of a start pressed
// before any man is chosen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/game.h"
#include "level_play.h"
#include "play/guidance.h"

namespace {

using level_play::ManAt;

// Plays levels through the LevelPlay fixture and reads back what the game shows: texts by their
// words, ring images by their path, sounds from the event log. Most tests build a made-up level of
// two men and act on it with touches, starts and passing time. The last one enters the game's own
// level scenes instead and measures the line's band on the screen. The strings here must match the
// game's wording letter for letter, because lineFor is compared with them whole.
const std::string kFirstLine = "Touch the man the ball will hit, then press start";
const std::string kOrderLine = "Touch the men in the order they will be hit";
const std::string kNudgeLine = "Touch a man first, then press start";
const std::string kSpillLine = "A spill lets balls fall through";
const std::string kSeeSawLine = "A ball resting on a see-saw tips it at once";
const std::string kRingLine = "A ring weighs less than a ball of its size";
const std::string kHiddenCountLine = "Touch all the men who will be hit, in order";
const std::string kSweepLine = "A blast sweeps round clockwise, starting at the right";
const std::string kChevronsLine = "A piston's chevrons tell how far it pushes";
const std::string kSlowingSpillLine = "A spill lets a ball through but slows it";
const std::string kSlowFallLine = "A small ball falls more slowly than a big one";
const std::string kShieldLine = "Shelves and blocks stop a blast";

/// Where an object lies on the screen: the box around its turned corners.
struct Box {
  // Screen coordinates with y growing downward, so top is the smaller y.
  float left, top, right, bottom;
};
// Runs the four corners through the world transform and keeps the extremes. The anchor is a
// fraction of the size: at anchor 0.5 and width 40, u = 0 gives local x -20 and u = 1 gives 20.
// The box starts inside out, so the first corner replaces all four sides.
Box screenBox(const engine::DisplayObject& o) {
  Box box{1e9f, 1e9f, -1e9f, -1e9f};
  for (float u : {0.0f, 1.0f}) {
    for (float v : {0.0f, 1.0f}) {
      const engine::Point p = o.worldTransform().apply({(u - o.anchorX()) * o.width(), (v - o.anchorY()) * o.height()});
      box = {std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x), std::max(box.bottom, p.y)};
    }
  }
  return box;
}
// The comparisons are strict, so boxes that only share an edge do not overlap: one ending at x 100
// and one starting at x 100 are apart.
bool overlap(const Box& a, const Box& b) { return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom; }

class Guidance : public level_play::LevelPlay {
 protected:
  // The same two men stand on every level, so the level number is the only thing that differs
  // between cases.
  void buildPlain(int level) { build(level, level_play::designRecord({ManAt{120}, ManAt{360}}, {})); }
  std::size_t rings() { return images("assets/nudgeRing.png").size(); }
  // Keeps only events whose op is "play", in log order, so the last entry is the latest sound. The
  // defaults given to value() let an event without one of these keys pass without throwing.
  std::vector<std::string> soundsPlayed() {
    std::vector<std::string> out;
    for (const auto& e : game.events("sound")) {
      if (e.value("op", "") == "play") out.push_back(e.value("file", ""));
    }
    return out;
  }
};

TEST_F(Guidance, FirstLevelsShowTheirLineAndTheFirstLevelOfTwoMenTheOrderRule) {
  struct Case {
    int level;
    std::string line;  // empty: none
  };
  for (const Case& c : {Case{1, kFirstLine}, Case{2, kFirstLine}, Case{3, kFirstLine}, Case{4, ""},
                        Case{7, kOrderLine}, Case{8, ""}, Case{19, ""}, Case{21, kSeeSawLine}, Case{23, kSpillLine},
                        Case{25, kSlowingSpillLine}, Case{27, kSlowFallLine},
                        Case{22, kSeeSawLine}, Case{33, kRingLine}, Case{37, kChevronsLine},
                        Case{40, kShieldLine}, Case{43, kSweepLine}, Case{55, kHiddenCountLine}, Case{56, ""},
                        Case{57, kSweepLine}, Case{61, kChevronsLine}, Case{64, kSeeSawLine},
                        Case{65, kSlowingSpillLine}}) {
    buildPlain(c.level);
    // Both common lines are counted on every level, so a level with the order line also proves
    // that the first line is absent, and the reverse.
    EXPECT_EQ(texts(kFirstLine).size(), c.line == kFirstLine ? 1u : 0u) << c.level;
    EXPECT_EQ(texts(kOrderLine).size(), c.line == kOrderLine ? 1u : 0u) << c.level;
    if (!c.line.empty()) {
      EXPECT_EQ(texts(c.line).size(), 1u) << c.level;
    }
    EXPECT_EQ(vimbrel::Guidance::lineFor(c.level), c.line);
    if (c.line.empty()) continue;
    // Drawn, and narrow enough for the band to stay inside the walls.
    const auto lines = texts(c.line);
    // Stops the test before lines[0] would read an empty list.
    ASSERT_EQ(lines.size(), 1u) << c.level;
    // The 16 is added to the text's own width, so the words themselves must stay under 427.
    EXPECT_LT(lines[0]->width() + 16, 443) << c.level;
  }
}

TEST_F(Guidance, TheLineGoesOnceAManIsChosenAndStaysGone) {
  buildPlain(1);
  ASSERT_EQ(texts(kFirstLine).size(), 1u);
  touchMan(0);
  runMs(400);
  EXPECT_TRUE(texts(kFirstLine).empty());
  // This leaves nobody chosen, as at the start, yet the line must not come back: it depends on a
  // choice having been made, not on the present count.
  touchMan(0);  // unchosen again
  runMs(400);
  EXPECT_TRUE(texts(kFirstLine).empty());
}

TEST_F(Guidance, AStartWithNoManChosenNudgesTowardTheMenAndStartsNothing) {
  buildPlain(4);
  // Counted before the press, so that a sound from building the level cannot pass for the nudge's
  // own.
  const std::size_t soundsBefore = soundsPlayed().size();
  pressStart();
  EXPECT_FALSE(game.game().started);
  EXPECT_EQ(rings(), 2u) << "one ring going out from each man";
  EXPECT_EQ(texts(kNudgeLine).size(), 1u);
  const auto sounds = soundsPlayed();
  ASSERT_GT(sounds.size(), soundsBefore);
  EXPECT_EQ(sounds.back(), "sounds/spring.wav");
  runMs(1000);
  EXPECT_EQ(rings(), 0u);
  // Now 2.5 seconds after the press: the rings had to be gone by the first second, the words only
  // by now.
  runMs(1500);
  EXPECT_TRUE(texts(kNudgeLine).empty());

  // On a teaching level the teaching line says it again instead.
  buildPlain(1);
  pressStart();
  EXPECT_TRUE(texts(kNudgeLine).empty());
  EXPECT_EQ(texts(kFirstLine).size(), 1u);
  EXPECT_EQ(rings(), 2u);

  // A chosen man: the start starts.
  touchMan(1);
  pressStart();
  EXPECT_TRUE(game.game().started);
}


// Every line fits the screen; the shipped levels of stage 3 keep every piece
// and man out from under their line's band.
TEST_F(Guidance, EveryLineFitsTheScreenAndStageThreeKeepsItsBandsClear) {
  for (int level = 1; level <= vimbrel::kLevelCount; ++level) {
    if (vimbrel::Guidance::lineFor(level).empty()) continue;
    const bool stageThree = vimbrel::stageOfLevel(level) == 3;
    // Enters the scene by name rather than through build(), so the pieces come from the level
    // itself and not from a made-up record.
    game.engine().scenes().gotoScene(vimbrel::levelSceneName(level));
    game.frames(1);
    engine::Text* words = game.game().guidance.line.get();
    // The band is found through the text's parent group, so both pointers must hold before the
    // cast below.
    ASSERT_TRUE(words && words->parent()) << "level " << level;
    Box band{};
    for (const auto& child : static_cast<engine::Group*>(words->parent())->children()) {
      // The band is the Rect lying beside the words in their group; were there several, the last
      // would count.
      if (child->kind() == engine::DisplayObject::Kind::Rect) band = screenBox(*child);
    }
    EXPECT_GE(band.left, 0) << "level " << level;
    EXPECT_LE(band.right, 480) << "level " << level;
    if (!stageThree) continue;
    // Only visible pieces count, since a hidden one cannot be covered by the band.
    for (auto* o : objects([](engine::DisplayObject& d) { return vimbrel::pieceOf(d) && d.isVisible(); })) {
      EXPECT_FALSE(overlap(band, screenBox(*o))) << "level " << level << ": a " << vimbrel::tagOf(*o) << " piece at "
                                                 << o->x() << ", " << o->y() << " lies under the line";
    }
  }
}

}  // namespace
