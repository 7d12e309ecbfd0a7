// The frames a display refresh owes where the display calls each frame (the
// web page): game time follows the wall clock at any refresh rate, and a
// stall catches up only a few frames.
#include <gtest/gtest.h>

#include "engine/time/frame_pacer.h"

namespace {

TEST(FramePacer, GameTimeFollowsTheWallClockAtAnyRefreshRate) {
  for (const double hz : {24.0, 30.0, 41.6, 60.0, 90.0, 120.0, 144.0, 240.0}) {
    engine::FramePacer pacer;
    long frames = 0;
    const double step = 1000 / hz;
    for (int i = 0; i <= static_cast<int>(10 * hz); ++i) frames += pacer.due(i * step);
    // Ten seconds are 600 frames, give or take the frame under way.
    EXPECT_NEAR(frames, 600, 1) << hz << " Hz";
  }
}

TEST(FramePacer, AStallCatchesUpAtMostTheBoundThenGoesOnAtTrueSpeed) {
  engine::FramePacer pacer(8);
  EXPECT_EQ(pacer.due(1000), 1);  // the first refresh runs the first frame
  EXPECT_EQ(pacer.due(1000 + 1000.0 / 60), 1);
  EXPECT_EQ(pacer.due(6000), 8);  // five seconds in the background: 8 frames, not 300
  int after = 0;
  for (int i = 1; i <= 60; ++i) after += pacer.due(6000 + i * 1000.0 / 60);
  EXPECT_NEAR(after, 60, 1);
  // A clock that goes back (it should not) owes nothing.
  EXPECT_EQ(pacer.due(5000), 0);
}

}  // namespace
