// A finger is larger than a man or a small control: each takes a touch up to
// 18 units beside his drawing when nothing drawn there takes it, and where
// two such areas overlap the nearer one takes it. How they look is unchanged.
#include <gtest/gtest.h>

#include "level_play.h"
#include "play/level_attempt.h"

using level_play::designRecord;
using level_play::ManAt;

namespace {

class TouchArea : public level_play::LevelPlay {};

TEST_F(TouchArea, AManIsChosenByATouchBesideHisDrawing) {
  struct Case {
    const char* what;
    double scale;
    float beside;  // units right of his drawing's edge
    bool chosen;
  };
  // 18 CSS pixels on a phone of 844 by 390 are 16.6 units.
  const std::vector<Case> cases = {
      {"a man, 17 beside", 1, 17, true},
      {"a small man, 17 beside", 0.5, 17, true},
      {"a man, 19 beside: too far", 1, 19, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    build(1, designRecord({{240, 309.5, c.scale}}, {}));
    const float edge = men_[0]->x() + men_[0]->width() / 2;
    touch(edge + c.beside, men_[0]->y());
    EXPECT_EQ(man(0).taggedForDeathBool, c.chosen);
    EXPECT_FLOAT_EQ(men_[0]->width(), c.scale == 1 ? 29 : 14.5f);  // drawn as before
  }
}

TEST_F(TouchArea, BetweenTwoMenTheNearerTakesTheTouch) {
  // Drawings from 185.5 to 214.5 and from 245.5 to 274.5.
  for (const auto& [x, nearer] : {std::pair{225.0f, 0}, std::pair{238.0f, 1}}) {
    SCOPED_TRACE(x);
    build(7, designRecord({{200}, {260}}, {}));
    touch(x, 309.5f);
    EXPECT_TRUE(man(nearer).taggedForDeathBool);
    EXPECT_FALSE(man(1 - nearer).taggedForDeathBool);
  }
}

TEST_F(TouchArea, AControlActsOnATouchBesideIt) {
  build(1, designRecord({{240}}, {}));
  openPauseMenu();
  // The home button is 55 wide around x 48: a touch 12 beside its right edge.
  touch(48 + 27.5f + 12, 100);
  game.frames(2);
  EXPECT_EQ(game.engine().scenes().currentName(), "mainMenu");
}

}  // namespace
