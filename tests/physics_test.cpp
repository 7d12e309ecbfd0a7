// The physics layer on display objects, without a window: units and gravity
// scale, bodies that cover what is drawn whatever the anchor, static bodies
// that follow their objects, pre-collision disabling, begin and end reports,
// ray casts, removal inside a step, pivot joints, determinism and the
// refusals of bad input and of changes made while the world is locked.
#include "engine/physics/physics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "engine/display/display.h"
#include "engine/storage/folders.h"
#include "engine/time/scopes.h"
#include "engine/time/transitions.h"
#include "engine/trace/trace.h"

namespace {

using engine::BodyDef;
using engine::BodyId;
using engine::BodyType;
using engine::Point;

// A display and a physics world with a few builders; every body sits on a
// rectangle in one scene group. Gravity is 9.8 m/s^2 down unless changed.
struct World {
  // The diagnostics callback captures this, so a World must stay where it was built; copying or
  // moving one would leave the callback writing into the old object. It is installed before
  // start() so that messages from starting are collected too.
  World() {
    physics.setDiagnostics([this](const std::string& message) { diagnostics.push_back(message); });
    physics.setGravity(0, 9.8f);
    physics.start();
  }

  engine::Rect& rect(float x, float y, float width, float height) {
    return display.newRect(scene, x, y, width, height);
  }
  // Any def passed here replaces the whole default, including its Static type. A call such as
  // box(x, y, 10, 10, {.density = 2}) therefore makes a dynamic box, because BodyDef itself starts
  // out dynamic; a fixed box with other settings has to name the type again.
  BodyId box(float x, float y, float width, float height, BodyDef def = {.type = BodyType::Static}) {
    return physics.addBody(rect(x, y, width, height), def);
  }
  // Overwrites whatever shapes the caller's def had with one circle. The display object is still a
  // rectangle, its sides equal to the diameter, and x, y is its centre as long as the anchor is
  // left alone.
  BodyId ball(float x, float y, float radius, BodyDef def = {}) {
    def.shapes = {engine::circleShape(radius)};
    return physics.addBody(rect(x, y, 2 * radius, 2 * radius), def);
  }
  // Dereferences without a check, and objectOf gives null for a body that is gone, so call this
  // only while the body is alive. Tests that outlive a body take the object reference beforehand.
  engine::DisplayObject& object(BodyId body) { return *physics.objectOf(body); }
  // One step is a sixtieth of a second, so 60 frames are one second of simulated time; the
  // expected numbers in the tests below rest on that.
  void frames(int n) {
    for (int i = 0; i < n; ++i) physics.step();
  }
  // Looks for a fragment in every message since the World was built. The list is not emptied
  // between checks, so a fragment has to be distinctive enough not to match an earlier message.
  bool said(const std::string& part) const {
    return std::any_of(diagnostics.begin(), diagnostics.end(),
                       [&](const std::string& m) { return m.find(part) != std::string::npos; });
  }

  // The order of these members matters. The display is constructed from folders and trace, and
  // scene is created by the display, so each must come after what it uses. Destruction runs in
  // reverse, so physics goes while the display and its objects still exist.
  engine::Folders folders{VIMBREL_SOURCE_RESOURCES, VIMBREL_SOURCE_RESOURCES};
  engine::Trace trace;
  engine::Display display{folders, trace};
  engine::Group& scene = display.newGroup();
  engine::Physics physics;
  std::vector<std::string> diagnostics;
};

class PhysicsTest : public testing::Test {
 protected:
  World w;
  // Must follow w, since it is bound to a member of it. The parameterised tests further down do
  // not use this fixture and build a World of their own.
  engine::Physics& physics = w.physics;
};

// Names a parameterised case by its `name` field.
struct ByName {
  // GoogleTest accepts only letters, digits and underscores here and needs the names within one
  // suite to differ, so the name fields of the cases have to keep to that.
  template <class Param>
  std::string operator()(const testing::TestParamInfo<Param>& p) const {
    return p.param.name;
  }
};

float distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// --- Units ---------------------------------------------------------------

TEST_F(PhysicsTest, GravityScaleHalvesTheFallAndLandsLater) {
  w.box(240, 345, 480, 10);
  int frame = 0;
  // Zero means not landed yet. That works because the frame counter starts at 1, so no real
  // landing is recorded as 0.
  int landed[2] = {0, 0};
  const float scales[2] = {1.0f, 0.5f};
  for (int i = 0; i < 2; ++i) {
    const BodyId ball = w.ball(100 + 200 * static_cast<float>(i), 100, 10, {.gravityScale = scales[i]});
    // frame is captured by reference so the listener reads the current count, while i is captured
    // by value because the loop variable is gone by the time a ball lands. Only the first Began is
    // kept; later bounces leave the number alone.
    physics.addCollisionListener(ball, [&landed, &frame, i](const engine::Collision& c) {
      if (c.phase == engine::CollisionPhase::Began && landed[i] == 0) landed[i] = frame;
    });
  }
  // The cap of 300 frames ends the loop if a ball never reports a landing; the checks below then
  // fail instead of the test hanging.
  for (frame = 1; frame <= 300 && (landed[0] == 0 || landed[1] == 0); ++frame) w.frames(1);
  // 230 units are 7.67 m: at 9.8 m/s^2 that takes 1.25 s, 75 frames; at half
  // gravity the square root of two times as long.
  EXPECT_NEAR(landed[0], 75, 2);
  // Fall time grows with the square root of one over gravity, so about 75 frames become about 106.
  // Comparing the ratio keeps this check independent of the exact unit scale.
  EXPECT_NEAR(static_cast<float>(landed[1]) / static_cast<float>(landed[0]), std::numbers::sqrt2_v<float>, 0.05f);
}

TEST_F(PhysicsTest, VelocitiesForcesAndImpulsesUseContentUnitsAndNewtons) {
  // Without gravity the only changes in speed come from the calls under test.
  physics.setGravity(0, 0);
  const BodyId ball = w.ball(100, 100, 30, {.bounce = 0});  // 1 m radius, density 1: pi kilograms
  physics.setLinearVelocity(ball, 60, -30);
  physics.setAngularVelocity(ball, 90);
  EXPECT_NEAR(physics.linearVelocity(ball).x, 60, 1e-3f);
  EXPECT_NEAR(physics.linearVelocity(ball).y, -30, 1e-3f);
  EXPECT_NEAR(physics.angularVelocity(ball), 90, 1e-3f);
  // One second at 60 units, -30 units and 90 degrees per second takes the ball from 100,100 to
  // 160,70 and turns it by 90 degrees.
  w.frames(60);
  EXPECT_NEAR(w.object(ball).x(), 160, 0.01f);
  EXPECT_NEAR(w.object(ball).y(), 70, 0.01f);
  EXPECT_NEAR(w.object(ball).rotation(), 90, 0.01f);

  // Both speeds are cleared so that the force test starts from rest and its result can be read off
  // directly.
  physics.setLinearVelocity(ball, 0, 0);
  physics.setAngularVelocity(ball, 0);
  const float pi = std::numbers::pi_v<float>;
  // The force is given again before each step and acts for that step only. pi newtons on pi
  // kilograms is 1 m/s^2, so a second of it gives 1 m/s, which is 30 units per second. The
  // object's position is read afresh each time to keep the push on the moving centre; off centre
  // it would add spin.
  for (int i = 0; i < 60; ++i) {
    physics.applyForce(ball, pi, 0, w.object(ball).x(), w.object(ball).y());  // 1 m/s^2 for a second
    w.frames(1);
  }
  EXPECT_NEAR(physics.linearVelocity(ball).x, 30, 0.01f);
  EXPECT_NEAR(physics.angularVelocity(ball), 0, 1e-3f);

  // An impulse changes the speed at once, with no step in between: 2 pi over pi kilograms is 2
  // m/s, or 60 units per second.
  physics.applyLinearImpulse(ball, 0, 2 * pi, w.object(ball).x(), w.object(ball).y());  // 2 m/s more
  EXPECT_NEAR(physics.linearVelocity(ball).y, 60, 0.01f);
  // Off its centre the same push turns it too, clockwise for a push down on the right.
  physics.applyLinearImpulse(ball, 0, pi, w.object(ball).x() + 30, w.object(ball).y());
  EXPECT_GT(physics.angularVelocity(ball), 0);
}

// --- Where a body is ------------------------------------------------------

struct AnchorCase {
  float ax, ay;
};

class PhysicsAnchorTest : public testing::TestWithParam<AnchorCase> {};

TEST_P(PhysicsAnchorTest, BodyCoversWhatIsDrawnWhateverTheAnchor) {
  World w;
  const auto [ax, ay] = GetParam();
  engine::Rect& block = w.rect(0, 0, 100, 20);
  block.setAnchor(ax, ay);
  // The position places the anchor point, so it shifts with the anchor to keep the drawn area
  // fixed. With the anchor 0.25,0.75 it is 125,215, and taking off 25 and 15 gives the same
  // corner, 100,200.
  block.setPosition(100 + ax * 100, 200 + ay * 20);  // drawn from 100,200 to 200,220
  ASSERT_TRUE(w.physics.isAlive(w.physics.addBody(block, {.type = BodyType::Static})));

  // One ray from each side: above, below, left and right. Each normal points out of the block,
  // back towards where its ray came from, so a body shifted or flipped by the anchor fails at
  // least one of them.
  struct Probe {
    Point from, to, hit, normal;
  } probes[] = {
      {{150, 150}, {150, 300}, {150, 200}, {0, -1}},
      {{150, 260}, {150, 100}, {150, 220}, {0, 1}},
      {{50, 210}, {300, 210}, {100, 210}, {-1, 0}},
      {{250, 205}, {0, 205}, {200, 205}, {1, 0}},
  };
  for (const Probe& p : probes) {
    const auto hit = w.physics.rayCast(p.from, p.to);
    ASSERT_TRUE(hit) << "from " << p.from.x << "," << p.from.y;
    EXPECT_EQ(hit->object, &block);
    EXPECT_NEAR(hit->point.x, p.hit.x, 0.01f);
    EXPECT_NEAR(hit->point.y, p.hit.y, 0.01f);
    EXPECT_NEAR(hit->normal.x, p.normal.x, 1e-4f);
    EXPECT_NEAR(hit->normal.y, p.normal.y, 1e-4f);
  }
}

INSTANTIATE_TEST_SUITE_P(PhysicsAnchors, PhysicsAnchorTest,
                         testing::Values(AnchorCase{0, 0}, AnchorCase{1, 1}, AnchorCase{0.5f, 0.5f},
                                         AnchorCase{0, 1}, AnchorCase{0.25f, 0.75f}));

// Centred, the block would span 50 to 150 and catch the ball at 80. Drawn from its corner it spans
// 100 to 200, so that ball, covering 70 to 90, has to drop past it while the one at 150 lands.
TEST_F(PhysicsTest, ATopLeftAnchoredBlockCollidesWhereItIsDrawn) {
  engine::Rect& block = w.rect(100, 200, 100, 20);
  block.setAnchor(0, 0);  // drawn from 100,200 to 200,220; centred it would start at 50
  physics.addBody(block, {.type = BodyType::Static});
  const BodyId onIt = w.ball(150, 150, 10);
  const BodyId besideIt = w.ball(80, 150, 10);  // left of what is drawn
  w.frames(120);
  // The top edge is at 200 and the radius is 10, so the ball rests with its centre at 190.
  EXPECT_NEAR(w.object(onIt).y(), 190, 0.5f);
  EXPECT_GT(w.object(besideIt).y(), 300);
}

struct GroupCase {
  const char* name;
  float groupX, groupY, groupDegrees;
  Point local;      // where the ball is put in the group
  Point world;      // where that is on the screen
  Point fallLocal;  // which way "down" is in the group
};

class PhysicsGroupTest : public testing::TestWithParam<GroupCase> {};

// Checks the group's transform both ways: the ray cast shows that the local position reached the
// world, and the fall shows that the world position is turned back into the group's frame before
// it is written to the object.
TEST_P(PhysicsGroupTest, BodiesInsideAGroupAreWhereTheGroupPutsThem) {
  World w;
  const GroupCase& c = GetParam();
  engine::Group& group = w.display.newGroup(&w.scene);
  group.setPosition(c.groupX, c.groupY);
  group.setRotation(c.groupDegrees);
  engine::Rect& ballObject = w.display.newRect(group, c.local.x, c.local.y, 20, 20);
  const BodyId ball = w.physics.addBody(ballObject, {.shapes = {engine::circleShape(10)}});

  // The ray runs straight down the screen through the expected centre, so it should meet the
  // circle one radius, 10 units, above it.
  const auto hit = w.physics.rayCast({c.world.x, c.world.y - 50}, {c.world.x, c.world.y + 50});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->body, ball);
  EXPECT_NEAR(hit->point.y, c.world.y - 10, 0.01f);

  // Half a second of falling is roughly 37 units. In the turned group, screen down is the group's
  // +x, so the object's x grows while its y stays put.
  w.frames(30);  // falls down the screen, written back in the group's frame
  const Point moved{ballObject.x() - c.local.x, ballObject.y() - c.local.y};
  const float length = std::hypot(moved.x, moved.y);
  // Stops the test before the division below if the ball hardly moved; a length near zero would
  // make the direction meaningless.
  ASSERT_GT(length, 10);
  EXPECT_NEAR(moved.x / length, c.fallLocal.x, 1e-3f);
  EXPECT_NEAR(moved.y / length, c.fallLocal.y, 1e-3f);
}

// For Turned, the local point 50,0 rotated by 90 degrees becomes 0,50, and adding the group's
// 200,100 gives 200,150 on the screen.
INSTANTIATE_TEST_SUITE_P(PhysicsGroups, PhysicsGroupTest,
                         testing::Values(GroupCase{"Offset", 100, 50, 0, {20, 30}, {120, 80}, {0, 1}},
                                         GroupCase{"Turned", 200, 100, 90, {50, 0}, {200, 150}, {1, 0}}),
                         ByName());

// --- Objects and bodies moving each other -----------------------------------

TEST_F(PhysicsTest, ASleepingBallFollowsItsStaticPlatformDownAndFallsWhenItGoesAway) {
  engine::Rect& platform = w.rect(240, 200, 200, 10);
  physics.addBody(platform, {.type = BodyType::Static});
  const BodyId ball = w.ball(240, 150, 10, {.bounce = 0});
  // Four seconds are enough to land and fall asleep. The platform's top is at 195, so the centre
  // comes to rest at 185.
  w.frames(240);
  const float restY = w.object(ball).y();
  EXPECT_NEAR(restY, 185, 0.5f);
  ASSERT_FALSE(physics.isAwake(ball)) << "the ball should have gone to sleep on the platform";

  // A sleeping body is not simulated, so moving the platform has to wake the ball as well as shift
  // the static body; otherwise the ball would stay hanging at its old height.
  platform.setPosition(240, 260);
  w.frames(120);
  EXPECT_NEAR(w.object(ball).y(), restY + 60, 0.5f);

  // The platform now spans 500 to 700, far from the ball at 240, and there is no floor in this
  // scene, so the ball has to keep falling.
  platform.setPosition(600, 260);  // out from under it
  w.frames(90);
  EXPECT_GT(w.object(ball).y(), restY + 150);
}

TEST_F(PhysicsTest, AStaticBlockMovedByATransitionPushesASleepingBall) {
  w.box(240, 345, 480, 10);
  // The pusher spans 180 to 220 and the ball's left edge is at 230, so they start 10 units apart
  // and the ball can settle undisturbed.
  engine::Rect& pusher = w.rect(200, 320, 40, 40);
  physics.addBody(pusher, {.type = BodyType::Static});
  const BodyId ball = w.ball(240, 330, 10, {.bounce = 0});
  w.frames(240);
  ASSERT_FALSE(physics.isAwake(ball));
  const float restX = w.object(ball).x();

  engine::Scopes scopes;
  // Transitions is built on scopes, so scopes has to be declared first and outlive it.
  engine::Transitions transitions(scopes);
  transitions.to(pusher, {.timeMs = 400, .easing = engine::Easing::OutSine, .x = 230});
  for (int frame = 0; frame < 60; ++frame) {
    // The transition moves the object before the step, so each step already sees the pusher's new
    // place. The 400 ms are over after 24 of the 60 frames.
    transitions.advance(1000.0 / 60);
    w.frames(1);
  }
  // The pusher's right edge ends at 250, so the ball's centre must be at 260 or beyond, 20 units
  // from where it rested; the check leaves some slack.
  EXPECT_GT(w.object(ball).x(), restX + 15);
}

TEST_F(PhysicsTest, MovingADynamicObjectMovesItsBodyEvenFromInsideAStep) {
  w.box(240, 345, 480, 10);
  const BodyId ball = w.ball(100, 100, 10);
  w.frames(10);
  w.object(ball).setPosition(300, 50);
  EXPECT_NEAR(w.object(ball).x(), 300, 1e-4f);
  // If only the object had moved, this step would write the body's old x of 100 back over it.
  // Staying at 300 shows the body was moved too, and y gains just one frame of falling.
  w.frames(1);
  EXPECT_NEAR(w.object(ball).x(), 300, 1e-3f);
  EXPECT_LT(w.object(ball).y(), 52);

  // Moved by its own listener when it lands: the move wins over the step's write-back.
  physics.addCollisionListener(ball, [&](const engine::Collision& c) {
    if (c.phase == engine::CollisionPhase::Began) c.selfObject.setPosition(400, 60);
  });
  // Stops in the very frame in which the listener moved the ball, with a cap in case it does not
  // land. Stepping further would let the ball fall and spoil the exact comparison below.
  for (int i = 0; i < 200 && w.object(ball).x() != 400; ++i) w.frames(1);
  EXPECT_EQ(w.object(ball).x(), 400);
  EXPECT_EQ(w.object(ball).y(), 60);
  // The next step has to carry on from 400,60, which shows that the body took over the position
  // set during the previous step.
  w.frames(1);
  EXPECT_NEAR(w.object(ball).x(), 400, 0.01f);
  EXPECT_LT(w.object(ball).y(), 62);
}

// --- Collision reports ----------------------------------------------------

struct PassCase {
  const char* name;
  bool onBall, onBlock;
  bool passes;
};

class PhysicsPreCollisionTest : public testing::TestWithParam<PassCase> {};

TEST_P(PhysicsPreCollisionTest, DisablingTheContactLetsABallPassThroughABlock) {
  World w;
  const PassCase& c = GetParam();
  w.box(240, 345, 480, 10);
  const BodyId block = w.box(240, 200, 100, 10);
  const BodyId ball = w.ball(240, 150, 10);
  int reports = 0;
  // Builds a listener that switches off contacts with one given body only, so the ball still lands
  // on the floor. other is captured by value because the parameter is gone once this function
  // returns; the counter is shared by reference.
  const auto passThrough = [&](BodyId other) {
    return [&, other](engine::PreCollision& contact) {
      if (contact.other == other) {
        ++reports;
        contact.disable();
      }
    };
  };
  if (c.onBall) w.physics.addPreCollisionListener(ball, passThrough(block));
  if (c.onBlock) w.physics.addPreCollisionListener(block, passThrough(ball));
  w.frames(150);
  // The resting height tells the cases apart: the floor's top at 340 less the radius gives 330,
  // the block's top at 195 less the radius gives 185. Only a minimum of one report is required,
  // since a contact may be reported in more than one step.
  if (c.passes) {
    EXPECT_GT(reports, 0);
    EXPECT_NEAR(w.object(ball).y(), 330, 0.5f);  // on the floor
  } else {
    EXPECT_NEAR(w.object(ball).y(), 185, 0.5f);  // on the block
  }
}

INSTANTIATE_TEST_SUITE_P(PhysicsListeners, PhysicsPreCollisionTest,
                         testing::Values(PassCase{"OnTheBall", true, false, true},
                                         PassCase{"OnTheBlock", false, true, true},
                                         PassCase{"None", false, false, false}),
                         ByName());

class PhysicsReportOrderTest : public testing::TestWithParam<bool> {};

TEST_P(PhysicsReportOrderTest, BeginAndEndReachBothBodiesTheFirstAddedFirst) {
  World w;
  const bool blockFirst = GetParam();
  BodyId block, ball;
  if (blockFirst) {
    block = w.box(240, 200, 100, 10);
    ball = w.ball(240, 150, 10, {.bounce = 0.9f});
  } else {
    ball = w.ball(240, 150, 10, {.bounce = 0.9f});
    block = w.box(240, 200, 100, 10);
  }
  std::vector<std::string> log;
  // ball is copied when record is called, so the bodies must be created before the listeners are
  // made. who points at a string literal, which lives as long as the program.
  const auto record = [&](const char* who) {
    return [&log, &w, who, ball](const engine::Collision& c) {
      EXPECT_EQ(&c.selfObject, w.physics.objectOf(c.self));
      EXPECT_EQ(&c.otherObject, w.physics.objectOf(c.other));
      // Both sides are bools: self must be the ball exactly when the listener registered on the
      // ball is running, so a report handed over with its sides swapped is caught.
      EXPECT_EQ(c.self == ball, std::string(who) == "ball");
      log.push_back(std::string(who) + (c.phase == engine::CollisionPhase::Began ? " began" : " ended"));
    };
  };
  w.physics.addCollisionListener(block, record("block"));
  w.physics.addCollisionListener(ball, record("ball"));
  // The ball drops 35 units and lands after about half a second; with a bounce of 0.9 it leaves
  // again within the remaining frames, which gives the end reports as well.
  w.frames(60);  // lands and bounces off
  // Has to be an assertion that stops the test, because the next check reads four entries from the
  // start of the log.
  ASSERT_GE(log.size(), 4u);
  const std::string first = blockFirst ? "block" : "ball", second = blockFirst ? "ball" : "block";
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 4),
            (std::vector<std::string>{first + " began", second + " began", first + " ended", second + " ended"}));
}

INSTANTIATE_TEST_SUITE_P(PhysicsCreationOrder, PhysicsReportOrderTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "BlockFirst" : "BallFirst"; });

TEST_F(PhysicsTest, AListenerThatClearsTheListenersHearsNoMore) {
  const BodyId floor = w.box(240, 345, 480, 10);
  int heard = 0;
  // The three balls fall from the same height and reach the floor together, and they bounce, so
  // many more reports would follow if clearing did not take effect at once.
  for (int i = 0; i < 3; ++i) w.ball(100 + 50 * static_cast<float>(i), 300, 10, {.bounce = 0.8f});
  physics.addCollisionListener(floor, [&](const engine::Collision&) {
    ++heard;
    physics.clearListeners(floor);
  });
  // Registered second on the same body, so it would be next to hear the very report during which
  // the first listener clears the list.
  physics.addCollisionListener(floor, [&](const engine::Collision&) { ADD_FAILURE() << "cleared before its turn"; });
  w.frames(120);
  EXPECT_EQ(heard, 1);
}

// --- Ray casts ------------------------------------------------------------

struct RayCase {
  const char* name;
  engine::Shape start;
};

class PhysicsRayTest : public testing::TestWithParam<RayCase> {};

TEST_P(PhysicsRayTest, ARayStartingInsideABodyMissesItAndHitsTheNext) {
  World w;
  w.physics.setGravity(0, 0);
  const BodyId start = w.physics.addBody(w.rect(100, 100, 40, 40), {.shapes = {GetParam().start}});
  // Stands between the start and the next body, spanning 145 to 155, so a ray that counted sensors
  // would stop here at 145.
  w.box(150, 100, 10, 60, {.type = BodyType::Static, .isSensor = true});  // sensors are never hit
  const BodyId next = w.box(200, 100, 20, 20);

  const auto hit = w.physics.rayCast({100, 100}, {300, 100});
  ASSERT_TRUE(hit);
  EXPECT_NE(hit->body, start);
  EXPECT_EQ(hit->body, next);
  EXPECT_EQ(hit->object, w.physics.objectOf(next));
  EXPECT_NEAR(hit->point.x, 190, 0.01f);
  // The fraction is the share of the whole ray covered: from 100 to 190 on a ray 200 long is 90 /
  // 200 = 0.45.
  EXPECT_NEAR(hit->fraction, 0.45f, 1e-4f);

  // From outside, the same body is hit, and empty space hits nothing.
  const auto back = w.physics.rayCast({300, 100}, {0, 100});
  ASSERT_TRUE(back);
  EXPECT_EQ(back->body, next);
  const auto fromLeft = w.physics.rayCast({0, 100}, {300, 100});
  ASSERT_TRUE(fromLeft);
  EXPECT_EQ(fromLeft->body, start);
  EXPECT_FALSE(w.physics.rayCast({0, 300}, {300, 300}));
  // A ray of no length has no direction; it has to come back empty rather than fail.
  EXPECT_FALSE(w.physics.rayCast({0, 300}, {0, 300}));
}

// The polygon's long side runs from 20,-20 to -20,20 and so passes through the body's centre,
// which puts the ray's start exactly on an edge; the other two shapes hold it well inside.
INSTANTIATE_TEST_SUITE_P(PhysicsStartShapes, PhysicsRayTest,
                         testing::Values(RayCase{"Circle", engine::circleShape(20)},
                                         RayCase{"Rect", engine::drawnRectShape()},
                                         RayCase{"Polygon", engine::polygonShape({{20, -20}, {-20, 20}, {20, 20}})}),
                         ByName());

// --- Removal --------------------------------------------------------------

TEST_F(PhysicsTest, RemovingObjectsInsideACollisionIsDeferredAndSafe) {
  const BodyId floor = w.box(240, 345, 480, 10);
  engine::Group& pieces = w.display.newGroup(&w.scene);
  // These fall from 200 and need nearly a second to reach the floor, while the ball starts 10
  // units above its resting height. The ball's contact therefore comes first, with all five pieces
  // still in the air.
  for (int i = 0; i < 5; ++i) physics.addBody(w.display.newRect(pieces, 60 + 80 * i, 200, 20, 20), {});
  const BodyId ball = w.ball(240, 320, 10);
  const auto ballHandle = w.object(ball).handle();
  int ballHeard = 0;
  physics.addCollisionListener(ball, [&](const engine::Collision&) { ++ballHeard; });
  bool removed = false;
  physics.addCollisionListener(floor, [&](const engine::Collision& c) {
    // Lets the removal happen once only. After it, pieces refers to a group that has been removed
    // and must not be touched by a later report.
    if (removed || c.other != ball) return;
    removed = true;
    c.otherObject.removeSelf();  // the ball, which has not heard this contact yet
    // The ids and handles must read as gone straight away, while the step is still running, even
    // though the world cannot drop the body until the step is over.
    EXPECT_FALSE(physics.isAlive(ball));
    EXPECT_FALSE(ballHandle.alive());
    pieces.removeSelf();  // a whole group with bodies, as when a scene goes
  });
  for (int i = 0; i < 30 && !removed; ++i) w.frames(1);
  ASSERT_TRUE(removed);
  // The floor was added first and so hears first; the ball's own report was still due and must be
  // dropped with it.
  EXPECT_EQ(ballHeard, 0);
  EXPECT_EQ(physics.bodyCount(), 1u);
  // The ray crosses where the ball was and ends at 330, short of the floor's top at 340, so any
  // hit would be a leftover body.
  EXPECT_FALSE(physics.rayCast({240, 300}, {240, 330}));
  w.frames(60);  // the world goes on without them
  EXPECT_EQ(physics.bodyCount(), 1u);
}

TEST_F(PhysicsTest, RemovingABodyKeepsTheObjectAndFreesItForANewBody) {
  engine::Rect& block = w.rect(240, 200, 100, 10);
  const BodyId first = physics.addBody(block, {.type = BodyType::Static});
  EXPECT_EQ(physics.bodyOf(block), first);
  // True only when there was a body to remove, so the second call below gives false; the display
  // object stays in place.
  EXPECT_TRUE(physics.removeBody(block));
  EXPECT_FALSE(physics.isAlive(first));
  EXPECT_FALSE(physics.removeBody(block));
  EXPECT_FALSE(block.removed());
  EXPECT_FALSE(physics.rayCast({240, 100}, {240, 300}));
  // A gone id is a harmless no-op everywhere.
  physics.setLinearVelocity(first, 10, 10);
  physics.applyForce(first, 1, 1, 0, 0);
  EXPECT_EQ(physics.objectOf(first), nullptr);
  EXPECT_EQ(physics.linearVelocity(first).x, 0);

  const BodyId second = physics.addBody(block, {.type = BodyType::Dynamic});
  EXPECT_TRUE(physics.isAlive(second));
  EXPECT_NE(second, first);  // the old id does not come back to life on a reused slot
  EXPECT_FALSE(physics.isAlive(first));
  EXPECT_EQ(physics.bodyType(second), BodyType::Dynamic);
}

TEST_F(PhysicsTest, StoppingTheWorldLeavesNoBodyAndObjectsOutliveIt) {
  const BodyId a = w.ball(100, 100, 10);
  const BodyId b = w.box(100, 50, 10, 10);
  const engine::JointId joint = physics.addPivotJoint(a, b, {100, 50});
  // Taken before stop(), because afterwards objectOf gives null for this id and object() would
  // dereference it.
  engine::DisplayObject& ballObject = w.object(a);
  physics.stop();
  EXPECT_FALSE(physics.isAlive(a));
  EXPECT_FALSE(physics.isAlive(joint));
  EXPECT_EQ(physics.bodyCount(), 0u);
  ballObject.setPosition(10, 10);  // tells a body that is gone: nothing happens

  physics.start();
  EXPECT_TRUE(physics.isAlive(physics.addBody(ballObject, {})));
  {
    // A second physics world that is destroyed at the end of this block while its object stays in
    // the scene, so the object must not go on reporting to it.
    engine::Physics shortLived;
    shortLived.start();
    shortLived.addBody(w.rect(300, 100, 10, 10), {});
  }
  // Also removes ballObject, whose body belongs to the restarted world, which is why the count
  // below drops to 0. The reference must not be used after this.
  w.scene.clear();  // its object goes after its physics: no harm
  EXPECT_EQ(physics.bodyCount(), 0u);
}

// --- Joints ---------------------------------------------------------------

TEST_F(PhysicsTest, APivotJointSwingsAPendulumAndItsRemovalDropsTheBall) {
  const Point pivot{240, 100};
  const BodyId anchor = w.physics.addBody(w.rect(pivot.x, pivot.y, 10, 10),
                                          {.type = BodyType::Static, .shapes = {engine::circleShape(5)}});
  // Starts level with the pivot and 60 units to its right, so gravity swings it down from a
  // horizontal arm.
  const BodyId ball = w.ball(300, 100, 10);
  const engine::JointId joint = physics.addPivotJoint(anchor, ball, pivot);
  ASSERT_TRUE(physics.isAlive(joint));
  float lowest = 0, leftmost = 300;
  // The bottom of the swing comes after somewhat less than a second, so 80 frames carry the ball
  // past it and up the left side. The distance is checked in every frame, since a joint that
  // stretches and recovers would otherwise go unnoticed.
  for (int i = 0; i < 80; ++i) {
    w.frames(1);
    const Point at{w.object(ball).x(), w.object(ball).y()};
    EXPECT_NEAR(distance(at, pivot), 60, 0.5f);
    lowest = std::max(lowest, at.y);
    leftmost = std::min(leftmost, at.x);
  }
  EXPECT_NEAR(lowest, 160, 1);  // through the bottom of the swing
  EXPECT_LT(leftmost, 200);     // and up the other side

  EXPECT_TRUE(physics.removeJoint(joint));
  EXPECT_FALSE(physics.isAlive(joint));
  EXPECT_FALSE(physics.removeJoint(joint));
  w.frames(60);
  // With the joint gone nothing holds the ball, and one second of free fall takes it well beyond
  // the 60 units of the arm.
  EXPECT_GT(distance({w.object(ball).x(), w.object(ball).y()}, pivot), 120);
}

TEST_F(PhysicsTest, AJointReadsAsGoneWhenEitherBodyGoes) {
  const BodyId a = w.box(100, 100, 10, 10);
  const BodyId b = w.ball(130, 100, 10);
  const BodyId c = w.ball(160, 100, 10);
  const engine::JointId ab = physics.addPivotJoint(a, b, {100, 100});
  const engine::JointId bc = physics.addPivotJoint(b, c, {130, 100});
  // b sits in both joints. Removing c's object takes only bc with it, and removing a's body then
  // takes ab, so both ways of losing a body are covered.
  w.object(c).removeSelf();
  EXPECT_TRUE(physics.isAlive(ab));
  EXPECT_FALSE(physics.isAlive(bc));
  physics.removeBody(a);
  EXPECT_FALSE(physics.isAlive(ab));
  EXPECT_FALSE(physics.isAlive(physics.addPivotJoint(b, b, {0, 0})));
  EXPECT_TRUE(w.said("pinned to itself"));
  w.frames(30);  // b falls freely
  EXPECT_GT(w.object(b).y(), 110);
}

// --- Determinism ----------------------------------------------------------

// Balls and boxes rolling down ramps, a pendulum, a pass-through block and a
// listener that kicks whatever lands on the floor: everything the game does.
std::vector<float> runBusyScene() {
  World w;
  w.box(240, 345, 480, 10);
  for (int i = 0; i < 3; ++i) {
    engine::Rect& ramp = w.rect(i % 2 ? 300 : 180, 120 + 70 * static_cast<float>(i), 220, 6);
    w.physics.addBody(ramp, {.type = BodyType::Static});
    ramp.setRotation(i % 2 ? -15.0f : 15.0f);  // turned after it has its body
  }
  std::vector<BodyId> pieces;
  for (int i = 0; i < 24; ++i) {
    const float x = 60 + 16 * static_cast<float>(i), y = 40 + 3 * static_cast<float>(i % 5);
    // Two of every three pieces are balls with radii from 5 to 8. The boxes get a def without a
    // type, so they are dynamic and not the helper's static default.
    pieces.push_back(i % 3 ? w.ball(x, y, 5 + i % 4, {.friction = 1, .bounce = 0})
                           : w.box(x, y, 10, 10, {.density = 2}));
  }
  const BodyId anchor = w.box(240, 90, 6, 6);
  const BodyId bob = w.ball(290, 90, 12);
  w.physics.addPivotJoint(anchor, bob, {240, 90});
  const BodyId spill = w.box(400, 300, 60, 8);
  w.physics.addPreCollisionListener(spill, [](engine::PreCollision& c) { c.disable(); });
  // Sends the first piece up and to the left each time it begins a contact, so speed changes made
  // from inside a step are part of what has to repeat exactly.
  w.physics.addCollisionListener(pieces[0], [&](const engine::Collision& c) {
    if (c.phase == engine::CollisionPhase::Began) w.physics.setLinearVelocity(c.self, -40, -120);
  });
  w.frames(300);
  // Positions are copied out as plain floats because the World and its objects are gone once this
  // returns. Each piece adds x, y and rotation in that order, and the index arithmetic in the test
  // below depends on it.
  std::vector<float> state;
  for (BodyId id : pieces) {
    const engine::DisplayObject& o = w.object(id);
    state.insert(state.end(), {o.x(), o.y(), o.rotation()});
  }
  return state;
}

TEST(PhysicsDeterminism, TheSameSceneGivesBitIdenticalPositions) {
  const std::vector<float> first = runBusyScene(), second = runBusyScene();
  ASSERT_EQ(first.size(), second.size());
  std::size_t moved = 0;
  for (std::size_t i = 0; i < first.size(); ++i) {
    // Compares the bits rather than the values: 0 and -0 count as different, and a NaN would match
    // itself only with the same bits.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(first[i]), std::bit_cast<std::uint32_t>(second[i])) << "value " << i;
    // Guards against a scene in which nothing happens, which would be identical too. The pieces
    // start with y between 40 and 52, so above 100 means they fell; all 24 of the 72 / 3 must have
    // done so.
    if (i % 3 == 1 && first[i] > 100) ++moved;  // y: they fell
  }
  EXPECT_EQ(moved, first.size() / 3);
}

// --- Refusals -------------------------------------------------------------

struct BadDefCase {
  const char* name;
  BodyDef def;
  const char* message;
};

class PhysicsBadDefTest : public testing::TestWithParam<BadDefCase> {};

TEST_P(PhysicsBadDefTest, IsRefusedWithAMessage) {
  World w;
  engine::Rect& block = w.rect(100, 100, 20, 20);
  const BodyId body = w.physics.addBody(block, GetParam().def);
  EXPECT_FALSE(w.physics.isAlive(body));
  // A refused addBody gives the default id, which is how callers can tell it from a real body.
  EXPECT_EQ(body, BodyId{});
  EXPECT_EQ(w.physics.bodyCount(), 0u);
  EXPECT_TRUE(w.said(GetParam().message)) << (w.diagnostics.empty() ? "no diagnostic" : w.diagnostics.back());
  // A refused def must leave nothing attached to the object; otherwise this second try would be
  // turned down because the object already has a body.
  EXPECT_TRUE(w.physics.isAlive(w.physics.addBody(block, {})));  // the object is none the worse
}

// Comparisons with NaN are false, so a check written as value < 0 would let it through. The NaN
// cases make sure the checks are phrased to catch it.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Shapes and corners are counted from 1 in the messages. The Concave case puts a good circle first
// so that the faulty polygon is shape 2; its corner 3,3 lies inside the line from 10,0 to 0,10 and
// makes the dent.
INSTANTIATE_TEST_SUITE_P(
    PhysicsDefs, PhysicsBadDefTest,
    testing::Values(
        BadDefCase{"ZeroRadius", {.shapes = {engine::circleShape(0)}}, "shape 1: circle radius must be positive"},
        BadDefCase{"TwoCorners", {.shapes = {engine::polygonShape({{0, 0}, {10, 0}})}}, "3 to 8 corners, got 2"},
        BadDefCase{"NineCorners",
                   {.shapes = {engine::polygonShape({{0, 0}, {1, 0}, {2, 1}, {3, 2}, {3, 3}, {2, 4}, {1, 4}, {0, 3},
                                                     {-1, 1}})}},
                   "got 9"},
        BadDefCase{"Concave",
                   {.shapes = {engine::circleShape(5),
                               engine::polygonShape({{0, 0}, {10, 0}, {3, 3}, {0, 10}})}},
                   "shape 2: polygon is not convex"},
        BadDefCase{"Flat", {.shapes = {engine::polygonShape({{0, 0}, {10, 0}, {20, 0}})}}, "too small or flat"},
        BadDefCase{"RepeatedCorner", {.shapes = {engine::polygonShape({{0, 0}, {10, 0}, {10, 0}, {0, 10}})}},
                   "corners 2 and 3 are the same point"},
        BadDefCase{"EmptyRect", {.shapes = {engine::rectShape(0, 0, 0, 10)}}, "too small"},
        BadDefCase{"NaNCorner", {.shapes = {engine::polygonShape({{0, 0}, {kNaN, 0}, {0, 10}})}}, "not a number"},
        BadDefCase{"NegativeDensity", {.density = -1}, "density must be 0 or more, got -1"},
        BadDefCase{"NaNFriction", {.friction = kNaN}, "friction must be 0 or more"},
        BadDefCase{"NegativeBounce", {.bounce = -0.5f}, "bounce must be 0 or more, got -0.5"},
        // Tiny numbers are said as they are, not rounded to "0".
        BadDefCase{"TinyNegativeDensity", {.density = -1e-7f}, "density must be 0 or more, got -1e-07"},
        BadDefCase{"ThinRect", {.shapes = {engine::rectShape(0, 0, 1e-7f, 10)}}, "rectangle 1e-07 by 10 is too small"}),
    ByName());

TEST_F(PhysicsTest, ObjectsThatCannotTakeABodyAreRefusedWithAMessage) {
  engine::Rect& block = w.rect(100, 100, 20, 20);
  ASSERT_TRUE(physics.isAlive(physics.addBody(block, {})));
  EXPECT_FALSE(physics.isAlive(physics.addBody(block, {})));
  EXPECT_TRUE(w.said("already has a body"));

  engine::Rect& gone = w.rect(100, 100, 20, 20);
  // Without this extra owner the removal could destroy the object, and passing gone to addBody
  // would use a dangling reference.
  const auto keep = gone.shared_from_this();  // removed, but still here to be asked
  gone.removeSelf();
  EXPECT_FALSE(physics.isAlive(physics.addBody(gone, {})));
  EXPECT_TRUE(w.said("has been removed"));

  engine::Rect& flat = w.rect(100, 100, 20, 0);  // the drawn rectangle has no area
  EXPECT_FALSE(physics.isAlive(physics.addBody(flat, {})));
  EXPECT_TRUE(w.said("rectangle 20 by 0 is too small"));

  physics.stop();
  // flat would be refused for its size as well, but a stopped world has to answer that it is not
  // started.
  EXPECT_FALSE(physics.isAlive(physics.addBody(flat, {})));
  EXPECT_TRUE(w.said("not started"));
  EXPECT_EQ(physics.bodyCount(), 0u);
}

// A collision listener that tries to change the world: a debug build stops
// on it, a release build refuses it with a diagnostic and goes on.
struct LockedCase {
  const char* name;
  // A plain function pointer, so the lambdas below cannot capture and get all they need as
  // arguments. It returns true if the change went through, and the test turns that around into
  // refused.
  bool (*change)(World& w, BodyId self, BodyId other);
};

class PhysicsLockedDeathTest : public testing::TestWithParam<LockedCase> {};

TEST_P(PhysicsLockedDeathTest, ChangesFromInsideAStepAreRefused) {
  // The threadsafe style runs the test binary afresh for the death check instead of carrying on
  // from a fork, which matters if the process has other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  World w;
  const BodyId floor = w.box(240, 345, 480, 10);
  const BodyId ball = w.ball(240, 320, 10);
  bool refused = false;
  w.physics.addCollisionListener(ball, [&](const engine::Collision& c) {
    if (c.phase != engine::CollisionPhase::Began) return;
    EXPECT_TRUE(w.physics.isLocked());
    refused = !GetParam().change(w, c.self, c.other);
  });
  // In a debug build the statement runs in a child process that must die with this text, so what
  // it does to refused and w does not reach this process. In a release build it simply runs here,
  // which is why the checks after it are compiled only with NDEBUG. The ball lands after about 16
  // of the 20 frames.
  EXPECT_DEBUG_DEATH(w.frames(20), "cannot be added, removed or retyped during a physics step");
#ifdef NDEBUG
  EXPECT_TRUE(refused);
  EXPECT_TRUE(w.said("refused: the world is locked"));
  EXPECT_TRUE(w.physics.isAlive(floor));
  EXPECT_TRUE(w.physics.isAlive(ball));
#else
  (void)refused;
  (void)floor;
#endif
}

INSTANTIATE_TEST_SUITE_P(
    PhysicsChanges, PhysicsLockedDeathTest,
    testing::Values(
        LockedCase{"AddBody",
                   [](World& w, BodyId, BodyId) { return w.physics.isAlive(w.physics.addBody(w.rect(0, 0, 5, 5), {})); }},
        LockedCase{"RemoveBody", [](World& w, BodyId, BodyId other) { return w.physics.removeBody(other); }},
        LockedCase{"AddJoint",
                   [](World& w, BodyId self, BodyId other) {
                     return w.physics.isAlive(w.physics.addPivotJoint(self, other, {240, 330}));
                   }},
        LockedCase{"SetBodyType",
                   [](World& w, BodyId self, BodyId) { return w.physics.setBodyType(self, BodyType::Static); }},
        LockedCase{"Stop",
                   [](World& w, BodyId, BodyId) {
                     // stop() gives no result to look at, so success is judged by whether the
                     // world still counts as started.
                     w.physics.stop();
                     return !w.physics.started();
                   }}),
    ByName());

// --- Debug drawing --------------------------------------------------------

TEST_F(PhysicsTest, ShapeOutlinesAreInContentUnits) {
  engine::Rect& block = w.rect(0, 0, 100, 20);
  block.setAnchor(0, 0);
  block.setPosition(100, 200);
  physics.addBody(block, {.type = BodyType::Static});
  w.ball(300, 100, 15);
  std::vector<engine::ShapeOutline> outlines;
  // Outlines are expected in the order the bodies were added, the block first and the ball second,
  // and the indexes below rely on it.
  physics.forEachShapeOutline([&](const engine::ShapeOutline& o) { outlines.push_back(o); });
  ASSERT_EQ(outlines.size(), 2u);

  const engine::ShapeOutline& box = outlines[0];
  EXPECT_FALSE(box.isCircle);
  EXPECT_EQ(box.type, BodyType::Static);
  ASSERT_EQ(box.points.size(), 4u);
  // Each expected corner may match any point of the outline, so neither the starting corner nor
  // the winding direction is fixed by this test.
  for (Point corner : std::vector<Point>{{100, 200}, {200, 200}, {200, 220}, {100, 220}}) {
    EXPECT_TRUE(std::any_of(box.points.begin(), box.points.end(), [&](Point p) { return distance(p, corner) < 1e-3f; }))
        << corner.x << "," << corner.y;
  }
  const engine::ShapeOutline& circle = outlines[1];
  EXPECT_TRUE(circle.isCircle);
  EXPECT_EQ(circle.type, BodyType::Dynamic);
  EXPECT_NEAR(circle.centre.x, 300, 1e-3f);
  // rim is a point on the circle, so its distance from the centre is the radius in content units.
  EXPECT_NEAR(distance(circle.rim, circle.centre), 15, 1e-3f);
  for (Point p : circle.points) EXPECT_NEAR(distance(p, circle.centre), 15, 1e-3f);
}

}  // namespace
