// The plain pieces in motion: how balls, rings and barrels fall for their
// width, and the spring a ball sounds on a bouncer.
#include "piece_scene.h"

using namespace piece_testing;

// ---------------------------------------------------------------------------
// Plain pieces in motion

TEST_F(PieceScene, GravityScalesWithTheWidthOfBallsRingsAndBarrels) {
  // Balls and barrels share one measure and rings have another: a ring of 70 falls like a ball of
  // 50. The ball of 25, the ring of 35 and the barrel of 25 therefore feel half the pull.
  build(R"({
    "circleCount": 2, "circleInt": [{"xposition": 60, "yposition": 120, "width": 50, "height": 50},
                                    {"xposition": 130, "yposition": 120, "width": 25, "height": 25}],
    "donutCount": 2, "donutInt": [{"xposition": 200, "yposition": 120, "width": 70, "height": 70},
                                  {"xposition": 280, "yposition": 120, "width": 35, "height": 35}],
    "explosionCount": 1, "explosionInt": [{"xposition": 380, "yposition": 120, "width": 25, "height": 25}]
  })"_json);
  DisplayObject& big = *images("assets/circle2.png")[0];
  DisplayObject& small = *images("assets/circle2.png")[1];
  DisplayObject& bigRing = *images("assets/donut.png")[0];
  DisplayObject& smallRing = *images("assets/donut.png")[1];
  DisplayObject& barrel = only("assets/explosive.png");
  game.frames(30);
  EXPECT_EQ(big.y(), 120) << "nothing falls before the start";

  start();
  // start() has already run one frame, so this makes 30. Distances fallen from rest in equal time
  // are in the ratio of the pulls, which is what the quotients below read off.
  game.frames(29);
  const double reference = big.y() - 120;
  EXPECT_GT(reference, 30);
  EXPECT_NEAR((small.y() - 120) / reference, 0.5, 1e-3);
  EXPECT_NEAR((bigRing.y() - 120) / reference, 1, 1e-3);
  EXPECT_NEAR((smallRing.y() - 120) / reference, 0.5, 1e-3);
  EXPECT_NEAR((barrel.y() - 120) / reference, 0.5, 1e-3);
}

TEST_F(PieceScene, LargerBallDroppedBesideASmallerOneLandsFirst) {
  build(
      R"({"circleCount": 2, "circleInt": [{"xposition": 150, "yposition": 120, "width": 50, "height": 50},
                                            {"xposition": 300, "yposition": 120, "width": 25, "height": 25}]})"_json);
  DisplayObject& big = *images("assets/circle2.png")[0];
  DisplayObject& small = *images("assets/circle2.png")[1];
  start();
  int bigLanded = 0, smallLanded = 0;
  for (int frame = 1; frame <= 180 && !(bigLanded && smallLanded); ++frame) {
    game.frames(1);
    // A ball's body radius is 1 less than half its width: 24 for 50 and 11.5 for 25. The centres
    // rest at 315.5 and 328, and half a unit is allowed for.
    if (!bigLanded && big.y() >= 339.5f - 24 - 0.5f) bigLanded = frame;
    if (!smallLanded && small.y() >= 339.5f - 11.5f - 0.5f) smallLanded = frame;
  }
  ASSERT_GT(bigLanded, 0);
  ASSERT_GT(smallLanded, 0);
  EXPECT_LT(bigLanded + 20, smallLanded);
}

TEST_F(PieceScene, BallOnABouncerPlaysTheSpringAtContactsBeginningAndEnd) {
  // A flat bouncer on the floor, a ball above it.
  build(R"({
    "bounceCount": 1, "bounceInt": [{"xposition": 100, "yposition": 339, "width": 80, "height": 15, "rotation": 0}],
    "circleCount": 1, "circleInt": [{"xposition": 140, "yposition": 250, "width": 30, "height": 30}]
  })"_json);
  DisplayObject& ball = only("assets/circle2.png");
  start();
  // Until the ball has come down once and flown up clear of the bouncer.
  bool landed = false;
  // The bouncer's top is at 324, so the ball touches it with its centre near 310. Upward speed is
  // negative. The height test needs landed first, because the ball starts at 250, already above
  // 300. Leaving the loop there keeps a second contact from adding plays.
  for (int frame = 0; frame < 240; ++frame) {
    game.frames(1);
    if (velocity(ball).y < 0) landed = true;
    if (landed && ball.y() < 300) break;
  }
  ASSERT_TRUE(landed);
  const auto springs = plays("sounds/spring.wav");
  ASSERT_EQ(springs.size(), 2u);
  EXPECT_EQ(springs[0]["channel"], 5);
  EXPECT_EQ(springs[1]["channel"], 5);
  EXPECT_LT(springs[0]["ms"].get<double>(), springs[1]["ms"].get<double>());
}

// Same layout as the ball's test with a ring dropped instead, so the silence is due to the kind of
// piece.
TEST_F(PieceScene, RingOnABouncerPlaysNothing) {
  build(R"({
    "bounceCount": 1, "bounceInt": [{"xposition": 100, "yposition": 339, "width": 80, "height": 15, "rotation": 0}],
    "donutCount": 1, "donutInt": [{"xposition": 140, "yposition": 250, "width": 30, "height": 30}]
  })"_json);
  DisplayObject& ring = only("assets/donut.png");
  start();
  bool bounced = false;
  for (int frame = 0; frame < 240 && !bounced; ++frame) {
    game.frames(1);
    bounced = velocity(ring).y < 0;
  }
  ASSERT_TRUE(bounced) << "the ring never reached the bouncer";
  // The ring has only just turned upward; more frames give the contact time to end, when a ball
  // would sound again.
  game.frames(60);
  EXPECT_TRUE(plays("sounds/spring.wav").empty());
}
