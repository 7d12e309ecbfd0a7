// Teaching in the levels: the line of the first levels and of the first level
// of two men, gone once a man is chosen, and the nudge of a start pressed
// before any man is chosen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game.h"
#include "level_play.h"
#include "play/guidance.h"

namespace {

using level_play::ManAt;

const std::string kFirstLine = "Touch the man the ball will hit, then press start";
const std::string kOrderLine = "Touch the men in the order they will be hit";
const std::string kNudgeLine = "Touch a man first, then press start";
const std::string kHiddenCountLine = "Touch all the men who will be hit, in order";
const std::string kSweepLine = "A blast sweeps round clockwise, from its right";
const std::string kChevronsLine = "A piston's chevrons tell how hard it pushes";
const std::string kSeeSawLine = "A ball resting on a see-saw tips it at once";
const std::string kSpillLine = "A spill lets a ball through but slows it";

class Guidance : public level_play::LevelPlay {
 protected:
  void buildPlain(int level) { build(level, level_play::designRecord({ManAt{120}, ManAt{360}}, {})); }
  std::size_t rings() { return images("assets/nudgeRing.png").size(); }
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
                        Case{7, kOrderLine}, Case{8, ""}, Case{19, ""}, Case{55, kHiddenCountLine},
                        Case{56, ""}, Case{57, kSweepLine}, Case{61, kChevronsLine},
                        Case{64, kSeeSawLine}, Case{65, kSpillLine}}) {
    buildPlain(c.level);
    EXPECT_EQ(texts(kFirstLine).size(), c.line == kFirstLine ? 1u : 0u) << c.level;
    EXPECT_EQ(texts(kOrderLine).size(), c.line == kOrderLine ? 1u : 0u) << c.level;
    if (!c.line.empty()) {
      EXPECT_EQ(texts(c.line).size(), 1u) << c.level;
    }
    EXPECT_EQ(vimbrel::Guidance::lineFor(c.level), c.line);
  }
}

TEST_F(Guidance, TheLineGoesOnceAManIsChosenAndStaysGone) {
  buildPlain(1);
  ASSERT_EQ(texts(kFirstLine).size(), 1u);
  touchMan(0);
  runMs(400);
  EXPECT_TRUE(texts(kFirstLine).empty());
  touchMan(0);  // unchosen again
  runMs(400);
  EXPECT_TRUE(texts(kFirstLine).empty());
}

TEST_F(Guidance, AStartWithNoManChosenNudgesTowardTheMenAndStartsNothing) {
  buildPlain(4);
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

}  // namespace
