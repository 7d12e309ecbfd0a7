// The explosive barrel: when it goes off, and the sweep of its blast.
#include "piece_scene.h"

using namespace piece_testing;

// ---------------------------------------------------------------------------
// Explosive barrel

// A barrel dropped onto a block, a piston or the floor from some height.
struct LandingCase {
  const char* name;
  const char* surface;  // design keys of what the barrel lands on, at x 240
  float dropFrom;       // the barrel's centre
  float landsAt;        // where its centre rests
  bool explodes;
};

class BarrelLanding : public PieceScene, public ::testing::WithParamInterface<LandingCase> {};

TEST_P(BarrelLanding, ExplodesOnlyWhenFallingFasterThanTheTrigger) {
  const LandingCase& c = GetParam();
  nlohmann::json record = nlohmann::json::parse(c.surface);
  record["explosionCount"] = 1;
  record["explosionInt"] = {
      {{"xposition", 240}, {"yposition", c.dropFrom}, {"width", 50}, {"height", 50}}};
  build(record);
  DisplayObject& barrel = only("assets/explosive.png");
  start();
  float fastest = 0;
  for (int frame = 0; frame < 120; ++frame) {
    fastest = std::max(fastest, velocity(barrel).y);
    game.frames(1);
  }
  EXPECT_NEAR(barrel.y(), c.landsAt, 1.0) << "the barrel did not land where the case expects";
  EXPECT_EQ(plays("sounds/explosion.mp3").size(), c.explodes ? 1u : 0u)
      << "fastest fall " << fastest;
  EXPECT_EQ(images("assets/explosion.png").empty(), !c.explodes);
  if (!c.explodes) {
    EXPECT_EQ(barrel.fill().r, 1) << "a barrel that did not go off stays untinted";
  }
}

// A block's top at 300, a piston's at 300, the floor at 339.5; the barrel's radius is 24.
INSTANTIATE_TEST_SUITE_P(
    Drops, BarrelLanding,
    ::testing::Values(
        LandingCase{"FastOntoABlock",
                    R"({"boxCount": 1, "boxInt": [{"xposition": 240, "yposition": 320, "width": 120,
                        "height": 40, "rotation": 0}]})",
                    176, 276, true},
        LandingCase{"JustOverTheTriggerOntoABlock",
                    R"({"boxCount": 1, "boxInt": [{"xposition": 240, "yposition": 320, "width": 120,
                        "height": 40, "rotation": 0}]})",
                    226, 276, true},
        LandingCase{"GentlyOntoABlock",
                    R"({"boxCount": 1, "boxInt": [{"xposition": 240, "yposition": 320, "width": 120,
                        "height": 40, "rotation": 0}]})",
                    246, 276, false},
        LandingCase{
            "FastOntoAPiston",
            R"({"pistonCount": 1, "pistonInt": [{"xposition": 240, "yposition": 320, "width": 120,
                        "height": 40, "rotation": 0, "power": 0}]})",
            176, 276, false},
        LandingCase{"FastOntoTheFloor", "{}", 200, 315.5f, true}),
    [](const ::testing::TestParamInfo<LandingCase>& param) {
      return std::string(param.param.name);
    });

TEST_F(PieceScene, BarrelMovingLeftIntoAWallDoesNotExplode) {
  // Rolling on the floor, thrown hard at the left wall.
  build(R"({"explosionCount": 1, "explosionInt": [{"xposition": 300, "yposition": 325, "width": 30,
                                                  "height": 30}]})"_json);
  DisplayObject& barrel = only("assets/explosive.png");
  setVelocity(barrel, -700, 0);
  start();
  float rightmost = -1e9f, leftmost = 1e9f;
  for (int frame = 0; frame < 120; ++frame) {
    game.frames(1);
    rightmost = std::max(rightmost, velocity(barrel).x);
    leftmost = std::min(leftmost, barrel.x());
  }
  EXPECT_LT(leftmost, 18.5f + 15 + 1) << "it reached the wall";
  ASSERT_LE(rightmost, 150) << "the rebound alone would set it off";
  EXPECT_TRUE(plays("sounds/explosion.mp3").empty());
  EXPECT_TRUE(images("assets/explosion.png").empty());
}

TEST_F(PieceScene, BarrelRollingRightFastGoesOff) {
  build(R"({"explosionCount": 1, "explosionInt": [{"xposition": 300, "yposition": 325, "width": 30,
                                                  "height": 30}]})"_json);
  setVelocity(only("assets/explosive.png"), 400, 0);
  start();
  game.frames(60);
  EXPECT_EQ(plays("sounds/explosion.mp3").size(), 1u);
}

// The sweep after a barrel went off on a block, with a man 80 to its right.
class BarrelBlast : public PieceScene {
 protected:
  struct Blast {
    std::set<int> rayAngles;   // where the blast rays were drawn, in whole 15 degrees
    std::set<int> rockAngles;  // where the blast fragments were made
    std::vector<float> rockDistances;
  };

  /// The barrel stands on a wide block, a man 80 to its right; `shield`
  /// adds a block between them.
  Blast explode(bool shield) {
    nlohmann::json record = R"({
      "boxCount": 1,
      "boxInt": [{"xposition": 200, "yposition": 270, "width": 260, "height": 40, "rotation": 0}],
      "explosionCount": 1, "explosionInt": [{"xposition": 150, "yposition": 120, "width": 30, "height": 30}],
      "manCount": 1, "manInt": [{"xposition": 230, "yposition": 236}]
    })"_json;
    if (shield) {
      record["squareCount"] = 1;
      record["squareInt"] = {
          {{"xposition", 190}, {"yposition", 215}, {"width", 50}, {"height", 10}}};
    }
    build(record);
    DisplayObject& barrel = only("assets/explosive.png");
    start();
    Blast blast;
    std::set<DisplayObject*> seen;
    auto look = [&] {
      const auto angle = [&barrel](const DisplayObject& o) {
        return static_cast<int>(std::lround(angleTo(barrel.x(), barrel.y(), o.x(), o.y()) / 15)) %
               24;
      };
      for (DisplayObject* o : objects()) {
        if (seen.count(o)) continue;
        if (imagePath(*o) == "assets/explosion.png") {
          seen.insert(o);
          blast.rayAngles.insert(angle(*o));  // a ray's anchor is the probe's centre
        } else if (imagePath(*o) == "assets/circle2.png" && o->width() == 15 &&
                   vimbrel::tagOf(*o) == "circle") {
          seen.insert(o);
          blast.rockAngles.insert(angle(*o));
          blast.rockDistances.push_back(std::hypot(o->x() - barrel.x(), o->y() - barrel.y()));
        }
      }
    };
    // Once it has gone off, the sweep runs first in every frame; looking
    // right after it sees the fragments before the probe pushes them away.
    engine::FrameListeners& frames = game.engine().frameListeners();
    engine::ListenerId looking = 0;
    for (int frame = 0; frame < 150; ++frame) {
      game.frames(1);
      if (!looking && !plays("sounds/explosion.mp3").empty()) looking = frames.add(look);
    }
    frames.remove(looking);
    EXPECT_EQ(plays("sounds/explosion.mp3").size(), 1u);
    return blast;
  }
};

TEST_F(BarrelBlast, OpenSpaceTowardAManGetsARayAndAFragment) {
  const Blast blast = explode(false);
  EXPECT_TRUE(blast.rayAngles.count(0)) << "no ray toward the man";
  EXPECT_TRUE(blast.rockAngles.count(0)) << "no fragment toward the man";
  EXPECT_TRUE(blast.rayAngles.count(18)) << "no ray up into the open";
  // The block it stands on shields everything below.
  EXPECT_FALSE(blast.rayAngles.count(6));
  EXPECT_FALSE(blast.rockAngles.count(6));
  EXPECT_EQ(blast.rayAngles, blast.rockAngles);
  for (float d : blast.rockDistances)
    EXPECT_TRUE(std::abs(d - 50) < 0.5 || std::abs(d - 100) < 0.5) << d;
}

TEST_F(BarrelBlast, BlockBetweenShieldsTheMan) {
  const Blast blast = explode(true);
  EXPECT_FALSE(blast.rayAngles.count(0));
  EXPECT_FALSE(blast.rockAngles.count(0));
  EXPECT_TRUE(blast.rayAngles.count(18)) << "the sweep ran";
}

TEST_F(PieceScene, BarrelSweepRunsTwentyFiveFramesAndLeavesTheBarrelSpent) {
  // It goes off on a small post, far from walls: only straight down is shielded.
  build(R"({
    "squareCount": 1, "squareInt": [{"xposition": 240, "yposition": 222, "width": 4, "height": 4}],
    "explosionCount": 1, "explosionInt": [{"xposition": 240, "yposition": 100, "width": 30, "height": 30}]
  })"_json);
  DisplayObject& barrel = only("assets/explosive.png");
  start();
  int tinted = 0;
  for (int frame = 1; frame <= 120 && !tinted; ++frame) {
    game.frames(1);
    if (barrel.fill().r == 0) tinted = frame;
  }
  ASSERT_GT(tinted, 0) << "it never went off";
  game.frames(23);
  EXPECT_EQ(images("assets/explosion.png").size(), 23u);
  game.frames(1);
  EXPECT_EQ(images("assets/explosion.png").size(), 24u) << "25 angles, one shielded";
  game.frames(60);
  const auto rays = images("assets/explosion.png");
  EXPECT_EQ(rays.size(), 24u) << "the sweep ended";
  // Every other ray reaches only half-way back, from the probe 100 out.
  int near = 0, far = 0;
  for (const DisplayObject* ray : rays) {
    EXPECT_EQ(ray->width(), 10);
    EXPECT_TRUE(ray->height() == 50 || ray->height() == 100) << ray->height();
    (ray->height() == 50 ? near : far) += 1;
  }
  EXPECT_EQ(near, 12);
  EXPECT_EQ(far, 12);
  const auto probes = tagged("non-circle");
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_FALSE(probes[0]->isVisible());
  EXPECT_NEAR(angleTo(barrel.x(), barrel.y(), probes[0]->x(), probes[0]->y()), 15, 2)
      << "the probe stays where the sweep ended";
  // Thrown down onto the post again, it stays quiet.
  setVelocity(barrel, 0, 400);
  game.frames(60);
  EXPECT_EQ(plays("sounds/explosion.mp3").size(), 1u);
}
