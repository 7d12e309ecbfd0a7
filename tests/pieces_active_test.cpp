// The rules of the active pieces but the barrel: the wrecking ball, the
// spill, the see-saw and the piston.
#include "piece_scene.h"

using namespace piece_testing;

// ---------------------------------------------------------------------------
// Wrecking ball

TEST_F(PieceScene, WreckingBallBelowItsAnchorHangsStill) {
  build(R"({"wreckingCount": 1, "wreckingInt": [
      {"xBass": 240, "yBass": 100, "xBall": 240, "yBall": 200, "width": 30, "height": 30, "swing": 45}]})"_json);
  // These tables count from 1, so index 1 is the first record of wreckingInt.
  DisplayObject& ball = *game.game().addObject.ball[1].get();
  DisplayObject& rod = *game.game().addObject.connectionT[1].get();
  EXPECT_EQ(rod.rotation(), 0);
  start();
  // 120 frames are two seconds at 60 frames a second, time enough for a ball that is not at rest
  // to drift visibly.
  game.frames(120);
  EXPECT_NEAR(ball.x(), 240, 0.05);
  EXPECT_NEAR(ball.y(), 200, 0.5);
  EXPECT_NEAR(rod.rotation(), 0, 0.05);
}

TEST_F(PieceScene, WreckingBallBesideItsAnchorSwingsDownThroughTheBottom) {
  // Anchor and ball share the height 150 and lie 50 apart, so the rod starts out level and its
  // length is 290 - 240 = 50.
  build(R"({"wreckingCount": 1, "wreckingInt": [
      {"xBass": 240, "yBass": 150, "xBall": 290, "yBall": 150, "width": 30, "height": 30, "swing": 45}]})"_json);
  DisplayObject& ball = *game.game().addObject.ball[1].get();
  DisplayObject& rod = *game.game().addObject.connectionT[1].get();
  EXPECT_NEAR(drawnBounds(rod).right, 290, 0.5) << "the rod reaches the ball";
  game.frames(30);
  EXPECT_EQ(ball.x(), 290) << "it waits for the start";

  start();
  // y grows downward, so the lowest point is the largest y, and the search for it starts from 0.
  double lowest = 0, lowestX = 0, leftmost = 290, maxStretch = 0;
  for (int frame = 0; frame < 150; ++frame) {
    game.frames(1);
    // Both values change together, so lowestX is where the ball was at its deepest, not where it
    // ended.
    if (ball.y() > lowest) lowest = ball.y(), lowestX = ball.x();
    leftmost = std::min<double>(leftmost, ball.x());
    // Distance from the anchor at (240, 150) less the rod's length of 50, taken every frame so
    // that a brief stretch in mid-swing counts too.
    maxStretch =
        std::max(maxStretch, std::abs(std::hypot(ball.x() - 240.0, ball.y() - 150.0) - 50));
  }
  // The bottom of the arc is one rod length below the anchor: 150 + 50 = 200, at the anchor's own
  // x of 240.
  EXPECT_NEAR(lowest, 200, 1.0);
  EXPECT_NEAR(lowestX, 240, 3.0);
  // 215 is half a rod length beyond the anchor, so a ball that merely dropped and stayed at 240
  // would fail.
  EXPECT_LT(leftmost, 215) << "it swings on past the bottom";
  EXPECT_LT(maxStretch, 1.0) << "the rod keeps the ball at its length";
}

TEST_F(PieceScene, WreckingBallTablesHoldOnlyTheLevelBuiltLast) {
  const auto wrecking = [](int count) {
    nlohmann::json record = {{"wreckingCount", count}, {"wreckingInt", nlohmann::json::array()}};
    for (int i = 0; i < count; ++i) {
      // Each ball hangs 60 straight below its own anchor, and the anchors are 100 apart, so
      // neighbours 20 wide do not touch.
      record["wreckingInt"].push_back({{"xBass", 100 + 100 * i},
                                       {"yBass", 100},
                                       {"xBall", 100 + 100 * i},
                                       {"yBall", 160},
                                       {"width", 20},
                                       {"height", 20}});
    }
    return record;
  };
  build(wrecking(3));
  // Taken once and read again after the second build, so both builds must fill this same object.
  auto& o = game.game().addObject;
  EXPECT_EQ(o.ball.size(), 3u);
  build(wrecking(1));
  // Entries left over from the first level would make these sizes 3. They are fatal checks because
  // index 1 is read right after.
  ASSERT_EQ(o.bass.size(), 1u);
  ASSERT_EQ(o.ball.size(), 1u);
  ASSERT_EQ(o.connectionT.size(), 1u);
  ASSERT_NE(o.ball[1].get(), nullptr);
  EXPECT_EQ(o.ball[1]->x(), 100);
  // The joint handles kept by the attempt must belong to the level now standing, not to the one
  // torn down.
  EXPECT_TRUE(physics().isAlive(game.game().attempt->pivotJoint));
  EXPECT_TRUE(physics().isAlive(game.game().attempt->pivotJoint2));
  EXPECT_EQ(images("assets/wreckingBall.png").size(), 1u);
}

// ---------------------------------------------------------------------------
// Spill

TEST_F(PieceScene, SpillSlowsOnlyTheFirstBallThroughIt) {
  // Two balls thrown rightwards fall through one wide spill, one after the
  // other, far enough apart never to meet.
  build(R"({
    "spillCount": 1, "spillInt": [{"xposition": 240, "yposition": 200, "width": 400, "height": 20}],
    "circleCount": 2, "circleInt": [{"xposition": 100, "yposition": 150, "width": 30, "height": 30},
                                    {"xposition": 50, "yposition": 102, "width": 30, "height": 30}]
  })"_json);
  // Image order follows the record: index 0 is the lower ball at y 150, which reaches the spill
  // first, and index 1 the one at y 102.
  DisplayObject& first = *images("assets/circle2.png")[0];
  DisplayObject& second = *images("assets/circle2.png")[1];
  // With equal sideways speeds the balls keep their distance until the spill slows one. They start
  // about 69 apart, well over the 28 of two radii.
  setVelocity(first, 100, 0);
  setVelocity(second, 100, 0);
  start();
  // Read once a ball is out of the spill (its bottom edge at 210, radius 14), before the floor.
  std::optional<float> firstAfter, secondAfter;
  for (int frame = 0; frame < 120 && !(firstAfter && secondAfter); ++frame) {
    game.frames(1);
    // At y 230 the ball's top edge is at 216, clear of the spill's bottom at 210. Each optional is
    // filled once, so later changes of speed do not overwrite the reading.
    if (!firstAfter && first.y() > 230) firstAfter = velocity(first).x;
    if (!secondAfter && second.y() > 230) secondAfter = velocity(second).x;
  }
  ASSERT_TRUE(firstAfter && secondAfter);
  // The spill halves the sideways speed, 100 to 50, for the first ball; the second keeps its full
  // 100.
  EXPECT_NEAR(*firstAfter, 50, 0.01);
  EXPECT_NEAR(*secondAfter, 100, 0.01);
  EXPECT_GT(first.y(), 230) << "the spill does not hold a ball";
}

// ---------------------------------------------------------------------------
// See-saw

TEST_F(PieceScene, SeeSawSidePostsOpenOnTheFirstStep) {
  build(
      R"({"seesawCount": 1, "seesawInt": [{"xposition": 240, "yposition": 250, "width": 3, "height": 100,
                                            "rotation": 90}]})"_json);
  const auto plank = tagged("top");
  ASSERT_EQ(plank.size(), 1u);
  // The record's 3 by 100 plank lies flat after its 90 degree turn. The y of 250 is its lower
  // edge, not its middle.
  EXPECT_TRUE(boundsNear(drawnBounds(*plank[0]), {190, 247, 290, 250}));
  const auto left = tagged("left"), right = tagged("right");
  ASSERT_EQ(left.size(), 1u);
  ASSERT_EQ(right.size(), 1u);
  // The posts are 1 wide and 25 high and stand just within the plank's ends at 190 and 290.
  EXPECT_TRUE(boundsNear(drawnBounds(*left[0]), {191, 240, 192, 265}));
  EXPECT_TRUE(boundsNear(drawnBounds(*right[0]), {289, 240, 290, 265}));
  game.frames(10);
  EXPECT_FALSE(vimbrel::pieceOf(*left[0])->post()->rampCol) << "nothing steps before the start";

  start();
  game.frames(1);
  EXPECT_TRUE(vimbrel::pieceOf(*left[0])->post()->rampCol);
  EXPECT_TRUE(vimbrel::pieceOf(*right[0])->post()->rampCol);
  game.frames(60);
  // Held at its pivot, it rests on the block's top corner.
  EXPECT_NEAR(plank[0]->x(), 240, 0.5);
  EXPECT_NEAR(plank[0]->y(), 250, 0.5);
}

TEST_F(PieceScene, BallOnOneEndTipsTheSeeSawOntoTheFloor) {
  // Its pivot block stands on the floor, 14 below the pivot point.
  build(R"({
    "seesawCount": 1, "seesawInt": [{"xposition": 240, "yposition": 325.5, "width": 3, "height": 100,
                                     "rotation": 90}],
    "circleCount": 1, "circleInt": [{"xposition": 200, "yposition": 280, "width": 30, "height": 30}]
  })"_json);
  DisplayObject& plank = *tagged("top").at(0);
  start();
  // The ball starts 40 to the left of the pivot, and 90 frames give it time to land and the plank
  // time to settle.
  game.frames(90);
  // The left end rests on the floor: turned back by about asin(14 / 50).
  EXPECT_NEAR(plank.rotation(), 90 - 16.3, 1.5);
  // The right end rises as far as the left one drops: 325.5 - 14 = 311.5, and the plank's
  // thickness takes it a little higher.
  EXPECT_LT(drawnBounds(plank).top, 312) << "the right end is up";
  EXPECT_NEAR(plank.x(), 240, 0.5) << "held at its pivot";
  EXPECT_NEAR(plank.y(), 325.5, 0.5);
}

TEST_F(PieceScene, BallRollsThroughAnOpenSeeSawPost) {
  // The see-saw stands on the floor; a small ball rolls in under its plank's right end.
  build(R"({
    "seesawCount": 1, "seesawInt": [{"xposition": 240, "yposition": 325.5, "width": 3, "height": 100,
                                     "rotation": 90}],
    "circleCount": 1, "circleInt": [{"xposition": 400, "yposition": 334.5, "width": 10, "height": 10}]
  })"_json);
  DisplayObject& ball = only("assets/circle2.png");
  setVelocity(ball, -150, 0);
  start();
  float leftmost = 1e9f;
  for (int frame = 0; frame < 180; ++frame) {
    game.frames(1);
    // The minimum is kept because the ball may roll back after its furthest point.
    leftmost = std::min(leftmost, ball.x());
  }
  // The right post stands at the plank's end, 240 + 50 = 290. A ball stopped by it would keep its
  // centre to the right of that, so 285 means it got through.
  EXPECT_LT(leftmost, 290 - 5) << "the ball stopped at the right post";
}

// ---------------------------------------------------------------------------
// Piston

TEST_F(PieceScene, PistonsStrokeByTheirPowerOnlyOnceStarted) {
  build(R"({"pistonCount": 3, "pistonInt": [
      {"xposition": 100, "yposition": 200, "width": 25, "height": 50, "rotation": 0, "power": 5},
      {"xposition": 240, "yposition": 200, "width": 25, "height": 50, "rotation": 0, "power": -2},
      {"xposition": 380, "yposition": 200, "width": 25, "height": 50, "rotation": 0, "power": 7}]})"_json);
  const auto pistons = tagged("piston");
  ASSERT_EQ(pistons.size(), 3u);
  DisplayObject& five = *pistons[0];
  DisplayObject& minusTwo = *pistons[1];
  DisplayObject& seven = *pistons[2];
  // The power picks the image: 5 the plain one, -2 the light one, 7 the heavy one. A negative
  // power also mirrors the piston, hence the xScale of -1 below.
  EXPECT_EQ(imagePath(five), "assets/thruster.png");
  EXPECT_EQ(imagePath(minusTwo), "assets/lightThruster.png");
  EXPECT_EQ(imagePath(seven), "assets/heavyThruster.png");
  EXPECT_EQ(five.xScale(), 1);
  EXPECT_EQ(minusTwo.xScale(), -1);
  EXPECT_EQ(seven.xScale(), 1);
  EXPECT_EQ(plays("sounds/piston.wav").size(), 3u) << "one cue per piston, as the level is built";

  game.frames(60);
  EXPECT_EQ(five.x(), 100);
  EXPECT_EQ(minusTwo.x(), 240);

  start();
  game.frames(10);  // part way
  EXPECT_GT(five.x(), 100);
  EXPECT_LT(five.x(), 110);
  EXPECT_LT(minusTwo.x(), 240);
  // 1 frame in start() + 10 + 13 = 24 frames, which is 400 ms at 60 a second. Power 5 has finished
  // its 10 units by then, while power -2 is still short of its 5.
  game.frames(13);  // 400 ms since the start
  EXPECT_FLOAT_EQ(five.x(), 110);
  EXPECT_GT(minusTwo.x(), 235);
  game.frames(12);  // 600 ms
  EXPECT_FLOAT_EQ(minusTwo.x(), 235);
  // Half a second more shows that the stroke happens once and does not return.
  game.frames(30);
  EXPECT_FLOAT_EQ(five.x(), 110);
  EXPECT_FLOAT_EQ(minusTwo.x(), 235);
  // A piston of power 7 does not stroke at all.
  EXPECT_EQ(seven.x(), 380);
  EXPECT_EQ(five.y(), 200);
  EXPECT_EQ(plays("sounds/piston.wav").size(), 3u) << "moving plays no cue";
}

TEST_F(PieceScene, PistonBodyMovesWithItsStroke) {
  build(R"({"pistonCount": 1, "pistonInt": [
      {"xposition": 100, "yposition": 200, "width": 20, "height": 40, "rotation": 0, "power": 10}]})"_json);
  start();
  game.frames(30);
  // The body starts as the box from 90 to 110 and must end 20 further right. Had only the image
  // moved, the shape would still be at its old place.
  EXPECT_TRUE(hasShape(staticShapes(), {110, 180, 130, 220}));
}

// A ball dropped onto a flat piston gets a push by the piston's power.
class PistonPush : public PieceScene, public ::testing::WithParamInterface<double> {};

TEST_P(PistonPush, BallLandingOnAPistonIsPushedByItsPower) {
  const double power = GetParam();
  nlohmann::json record = R"({
    "pistonCount": 1, "pistonInt": [{"xposition": 240, "yposition": 330, "width": 60, "height": 20,
                                     "rotation": 0}],
    "circleCount": 1, "circleInt": [{"xposition": 240, "yposition": 240, "width": 30, "height": 30}]
  })"_json;
  // Set after parsing because the raw string cannot hold the test's parameter.
  record["pistonInt"][0]["power"] = power;
  build(record);
  DisplayObject& ball = only("assets/circle2.png");
  start();
  game.frames(30);  // the stroke is over before the ball lands
  // The ball is still falling freely, so any sideways speed here would come from something other
  // than the landing.
  EXPECT_EQ(velocity(ball).x, 0);
  game.frames(60);  // landed, with a little hop
  // The piston's top is 330 - 10 = 320 and the ball's radius 14. With power 5 the stroke takes the
  // piston to x 250, still under the ball at 240.
  ASSERT_NEAR(ball.y(), 320 - 14, 0.5) << "the ball rests on the piston";
  const float vx = velocity(ball).x;
  if (power == 0) {
    EXPECT_EQ(vx, 0);
  } else {
    // The product is positive only when speed and power share a sign. With a power of 5 or -5 it
    // asks for a speed above 1 in that direction.
    EXPECT_GT(vx * power, 5) << "pushed the way the power points";
  }
}

INSTANTIATE_TEST_SUITE_P(Powers, PistonPush, ::testing::Values(5.0, -5.0, 0.0));

// The rod runs from y 100 to 200, so the piston at y 150 meets its middle, with its right edge at
// 238. Power 7 brings no stroke, so the ball's movement has to come from the push on contact.
TEST_F(PieceScene, PistonPushesAWreckingRodAtItsMiddle) {
  // A rod hangs still; at its left a piston that does not stroke just touches its middle.
  build(R"({
    "wreckingCount": 1, "wreckingInt": [{"xBass": 240, "yBass": 100, "xBall": 240, "yBall": 200,
                                         "width": 30, "height": 30}],
    "pistonCount": 1, "pistonInt": [{"xposition": 228, "yposition": 150, "width": 20, "height": 40,
                                     "rotation": 0, "power": 7}]
  })"_json);
  DisplayObject& ball = *game.game().addObject.ball[1].get();
  start();
  game.frames(30);
  // Pushed at its top, where it hangs from the anchor, the rod would not move.
  EXPECT_GT(ball.x(), 240.5) << "the push at the rod's middle swings the ball away from the piston";
}
