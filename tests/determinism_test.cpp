// The same level and the same frames end the same way: two runs of a busy
// level on two fresh games leave every moving piece at the same bits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "play/add_object.h"
#include "play/level_attempt.h"
#include "play/level_design.h"
#include "play/piece.h"
#include "support.h"

using nlohmann::literals::operator""_json;
using testing_support::HeadlessGame;

namespace {

// Every kind of piece, placed so that they meet: a ball rolls down a bar
// through a spill onto a see-saw, a ring drops on a bouncer, a wrecking ball
// swings into a barrel that falls onto a box, a piston pushes a ball off a
// triangle, and men stand in the way.
const nlohmann::json kBusyLevel = R"({
  "circleCount": 3, "circleInt": [
    {"xposition": 40, "yposition": 100, "width": 30, "height": 30},
    {"xposition": 300, "yposition": 300, "width": 24, "height": 24},
    {"xposition": 215, "yposition": 100, "width": 20, "height": 20}],
  "donutCount": 1, "donutInt": [{"xposition": 420, "yposition": 110, "width": 36, "height": 36}],
  "squareCount": 1, "squareInt": [{"xposition": 440, "yposition": 322, "width": 30, "height": 30}],
  "wreckingCount": 1, "wreckingInt": [
    {"xBass": 330, "yBass": 90, "xBall": 270, "yBall": 90, "width": 30, "height": 30, "swing": 45}],
  "spillCount": 1, "spillInt": [{"xposition": 120, "yposition": 180, "width": 40, "height": 40}],
  "triangleCount": 1, "triangleInt": [
    {"xposition": 260, "yposition": 315, "width": 50, "height": 50, "rotation": 0}],
  "straightCount": 1, "straightInt": [
    {"xposition": 25, "yposition": 130, "width": 180, "height": 4, "rotation": 25}],
  "bounceCount": 1, "bounceInt": [
    {"xposition": 395, "yposition": 339, "width": 60, "height": 15, "rotation": 0}],
  "pistonCount": 1, "pistonInt": [
    {"xposition": 330, "yposition": 315, "width": 25, "height": 50, "rotation": 0, "power": -5}],
  "boxCount": 1, "boxInt": [{"xposition": 330, "yposition": 230, "width": 80, "height": 12, "rotation": 0}],
  "seesawCount": 1, "seesawInt": [
    {"xposition": 200, "yposition": 300, "width": 3, "height": 100, "rotation": 90}],
  "explosionCount": 1, "explosionInt": [{"xposition": 345, "yposition": 110, "width": 30, "height": 30}],
  "manCount": 3, "manInt": [
    {"xposition": 150, "yposition": 309.5}, {"xposition": 400, "yposition": 200.5, "scale": 0.5},
    {"xposition": 60, "yposition": 309.5}]
})"_json;

struct Pose {
  std::string tag;
  int index;
  float x, y, rotation;
};

void collectDynamic(engine::Physics& physics, engine::Group& group, std::vector<Pose>& out) {
  for (const auto& child : group.children()) {
    if (child->kind() == engine::DisplayObject::Kind::Group) {
      collectDynamic(physics, static_cast<engine::Group&>(*child), out);
      continue;
    }
    const engine::BodyId body = physics.bodyOf(*child);
    if (!physics.isAlive(body) || physics.bodyType(body) != engine::BodyType::Dynamic) continue;
    const vimbrel::Piece* piece = vimbrel::pieceOf(*child);
    out.push_back({piece ? piece->pID : "", piece ? piece->index : -1, child->x(), child->y(),
                   child->rotation()});
  }
}

struct Outcome {
  std::vector<Pose> built;
  std::vector<std::vector<Pose>> checkpoints;
};

// While the pieces still fly, and well after the men have ended the attempt.
constexpr int kCheckpoints[] = {150, 300};

/// Builds the busy level on a fresh game, starts it and runs it, taking the
/// poses at every checkpoint (frames since the start).
Outcome run() {
  HeadlessGame game;
  game.enter();
  EXPECT_TRUE(vimbrel::saveLevelDesign(game.game(), {{"level40", kBusyLevel}}));
  game.engine().scenes().gotoScene("stages.level40");
  game.frames(1);
  Outcome result;
  engine::Physics& physics = game.engine().physics();
  collectDynamic(physics, *game.engine().scenes().currentGroup(), result.built);
  game.game().attempt->manTouched = true;
  game.engine().input().push(engine::TouchPhase::Began, 420, 47);
  game.engine().input().push(engine::TouchPhase::Ended, 420, 47);
  int frame = 0;
  for (int checkpoint : kCheckpoints) {
    game.frames(checkpoint - frame);
    frame = checkpoint;
    collectDynamic(physics, *game.engine().scenes().currentGroup(),
                   result.checkpoints.emplace_back());
  }
  return result;
}

bool sameBits(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

TEST(Determinism, SameLevelAndFramesLeaveEveryPieceAtTheSameBits) {
  const Outcome first = run();
  const Outcome second = run();
  for (std::size_t c = 0; c < std::size(kCheckpoints); ++c) {
    SCOPED_TRACE("frame " + std::to_string(kCheckpoints[c]));
    const auto& one = first.checkpoints[c];
    const auto& two = second.checkpoints[c];
    ASSERT_EQ(one.size(), two.size());
    for (std::size_t i = 0; i < one.size(); ++i) {
      const Pose& a = one[i];
      const Pose& b = two[i];
      SCOPED_TRACE("piece " + std::to_string(i) + " tagged \"" + a.tag + "\" #" + std::to_string(a.index));
      EXPECT_EQ(a.tag, b.tag);
      EXPECT_EQ(a.index, b.index);
      EXPECT_TRUE(sameBits(a.x, b.x)) << a.x << " vs " << b.x;
      EXPECT_TRUE(sameBits(a.y, b.y)) << a.y << " vs " << b.y;
      EXPECT_TRUE(sameBits(a.rotation, b.rotation)) << a.rotation << " vs " << b.rotation;
    }
  }

  // The comparison means something only if the level really played out.
  const auto& early = first.checkpoints.front();
  ASSERT_GE(first.built.size(), 8u);
  ASSERT_GE(early.size(), first.built.size());
  int moved = 0;
  for (std::size_t i = 0; i < first.built.size(); ++i) {
    if (std::abs(first.built[i].x - early[i].x) + std::abs(first.built[i].y - early[i].y) > 5)
      ++moved;
  }
  EXPECT_GE(moved, 5);
}
