// Transitions: eased values along the way, the completion at the end, pausing
// and resuming all of them (the pistons), and objects that go away meanwhile.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/display_object.h"
#include "engine/time/clock.h"
#include "engine/time/scopes.h"
#include "engine/time/transitions.h"

namespace {

using engine::Easing;
using engine::TransitionDef;

// Drives the transitions by hand, one frame time per step, with no engine or clock behind them, so
// a stroke's length in frames is its milliseconds times 60 / 1000.
class TransitionsTest : public ::testing::Test {
 protected:
  // The body runs after all member initialisers, so root and box exist here although they are
  // declared further down.
  TransitionsTest() { root->adopt(box); }

  void frames(int n) {
    for (int i = 0; i < n; ++i) transitions.advance(engine::kFrameMs);
  }
  static TransitionDef toX(float x, double timeMs, Easing easing = Easing::Linear) {
    TransitionDef def;
    def.x = x;
    def.timeMs = timeMs;
    def.easing = easing;
    return def;
  }
  // The reference stays good because root keeps the rectangle; removing it from root would leave
  // the reference dangling.
  engine::Rect& newBox() {
    auto rect = std::make_shared<engine::Rect>();
    root->adopt(rect);
    return *rect;
  }

  // Must stay declared above transitions, which is constructed from it: members are initialised in
  // declaration order.
  engine::Scopes scopes;
  engine::Transitions transitions{scopes};
  std::shared_ptr<engine::Group> root = std::make_shared<engine::Group>();
  std::shared_ptr<engine::Rect> box = std::make_shared<engine::Rect>();
};

struct EasedCase {
  Easing easing;
  int frames;  // of a one-second transition from 0 to 100
  float x;
};

TEST_F(TransitionsTest, EasedValuesAlongTheWay) {
  // With t = frames / 60, OutSine follows sin(t x 90°) and InOutSine (1 - cos(t x 180°)) / 2. At
  // 15 frames t is 0.25, giving sin 22.5° = 0.3827 and (1 - cos 45°) / 2 = 0.1464, each times 100.
  const std::vector<EasedCase> cases = {
      {Easing::Linear, 15, 25.0f},      {Easing::Linear, 30, 50.0f},      {Easing::Linear, 45, 75.0f},
      {Easing::OutSine, 15, 38.2683f},  {Easing::OutSine, 30, 70.7107f},  {Easing::OutSine, 45, 92.388f},
      {Easing::InOutSine, 15, 14.6447f}, {Easing::InOutSine, 30, 50.0f}, {Easing::InOutSine, 45, 85.3553f},
  };
  for (const auto& c : cases) {
    // Each case stops before its 60th frame, so its transition is still unfinished. A fresh set
    // per case keeps it from moving the shared box during the next one.
    engine::Scopes caseScopes;
    engine::Transitions caseTransitions(caseScopes);
    // The y is not zero, so a transition that wrote a default 0 to the unset value would show.
    box->setPosition(0, 7);
    caseTransitions.to(*box, toX(100, 1000, c.easing));
    for (int i = 0; i < c.frames; ++i) caseTransitions.advance(engine::kFrameMs);
    EXPECT_NEAR(box->x(), c.x, 0.01f) << "easing " << static_cast<int>(c.easing) << " after " << c.frames << " frames";
    EXPECT_EQ(box->y(), 7.0f) << "a value not asked for stays";
  }
}

// The end values are compared with EXPECT_EQ, not a tolerance: start plus difference can miss a
// value such as 0.7 by a rounding step, and the finished object must not.
TEST_F(TransitionsTest, CompletionRunsOnceAtTheEndWithTheFinalValuesExact) {
  box->setPosition(12.3f, 240);
  box->setRotation(-33.3f);
  TransitionDef def;
  def.x = 0.7f;
  def.y = 97.1f;
  def.rotation = 451.9f;
  def.alpha = 0.01f;
  def.xScale = 0.3f;
  def.timeMs = 500;  // 30 frames
  def.easing = Easing::OutSine;
  int completions = 0;
  def.onComplete = [&] {
    ++completions;
    // The object shows the end values when the completion runs.
    EXPECT_EQ(box->x(), 0.7f);
    EXPECT_EQ(box->alpha(), 0.01f);
  };
  transitions.to(*box, def);

  // 29 frames are 483.3 ms, just short of the 500. The next frame reaches the end and must
  // complete there, even if the summed frame times are a rounding error off.
  frames(29);
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(transitions.count(), 1u);
  frames(1);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(box->x(), 0.7f);
  EXPECT_EQ(box->y(), 97.1f);
  EXPECT_EQ(box->rotation(), 451.9f);
  EXPECT_EQ(box->alpha(), 0.01f);
  EXPECT_EQ(box->xScale(), 0.3f);
  EXPECT_EQ(box->yScale(), 1.0f);
  // Another 30 frames would expose a completion that ran again or a finished transition that
  // stayed in the list.
  frames(30);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(transitions.count(), 0u);
}

TEST_F(TransitionsTest, CompletionMayStartTheNextStrokeOnTheSameObject) {
  std::vector<float> ends;
  // The lambda is called at once to build the definition. Its completions run long after it has
  // returned, so they may refer to ends and the fixture's members but not to the local def or
  // back.
  transitions.to(*box, [&] {
    auto def = toX(100, 100);
    def.onComplete = [&] {
      ends.push_back(box->x());
      auto back = toX(0, 100);
      back.onComplete = [&] { ends.push_back(box->x()); };
      transitions.to(*box, back);
    };
    return def;
  }());
  frames(6);
  EXPECT_EQ(ends, std::vector<float>{100.0f});
  // Three of the return stroke's six frames bring it from 100 to 50, so it began with its full
  // time and used none of the frame that started it.
  frames(3);
  EXPECT_NEAR(box->x(), 50.0f, 0.01f);
  frames(3);
  EXPECT_EQ(ends, (std::vector<float>{100.0f, 0.0f}));
}

TEST_F(TransitionsTest, DelayHoldsTheObjectAndTheStartIsTakenWhenItEnds) {
  auto def = toX(100, 100);
  def.delayMs = 100;
  bool done = false;
  def.onComplete = [&] { done = true; };
  transitions.to(*box, def);
  frames(5);
  EXPECT_EQ(box->x(), 0.0f);
  box->setX(50);  // moved meanwhile: the stroke starts from here
  // Nine frames in all, less six of delay, leave 50 of 100 ms: 50 + (100 - 50) / 2 = 75. A start
  // taken at the call would give 50.
  frames(4);      // 150 ms: half the stroke
  EXPECT_NEAR(box->x(), 75.0f, 0.01f);
  frames(2);
  EXPECT_FALSE(done);
  frames(1);
  EXPECT_TRUE(done);
  EXPECT_EQ(box->x(), 100.0f);
}

TEST_F(TransitionsTest, PausedTransitionsHoldAndResumeFromWhereTheyWere) {
  int completions = 0;
  auto def = toX(100, 1000);
  def.onComplete = [&] { ++completions; };
  const engine::TransitionId id = transitions.to(*box, def);
  frames(30);
  transitions.pauseAll();
  EXPECT_TRUE(transitions.isPaused(id));
  // Two seconds, twice the whole duration, so a transition that still counted time while paused
  // would have finished.
  frames(120);
  EXPECT_NEAR(box->x(), 50.0f, 0.01f);

  // One started while the others are paused runs.
  engine::Rect& other = newBox();
  transitions.to(other, toX(100, 100));
  frames(6);
  EXPECT_EQ(other.x(), 100.0f);
  EXPECT_NEAR(box->x(), 50.0f, 0.01f);

  transitions.resumeAll();
  EXPECT_FALSE(transitions.isPaused(id));
  frames(15);
  EXPECT_NEAR(box->x(), 75.0f, 0.01f);
  frames(15);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(box->x(), 100.0f);
}

// The pause comes before the first frame, so the delay must be held as well as the stroke. After
// resuming, 12 frames of delay and 36 of movement remain, with y at 240 halfway from 300 to 180.
TEST_F(TransitionsTest, PistonWaitingPausedMakesItsWholeStrokeAfterResume) {
  box->setPosition(20, 300);
  TransitionDef stroke;
  stroke.y = 180;
  stroke.timeMs = 600;
  stroke.delayMs = 200;
  bool done = false;
  stroke.onComplete = [&] { done = true; };
  transitions.to(*box, stroke);
  transitions.pauseAll();
  frames(300);
  EXPECT_EQ(box->y(), 300.0f);

  transitions.resumeAll();
  frames(12);  // the delay
  EXPECT_EQ(box->y(), 300.0f);
  frames(18);  // half the stroke
  EXPECT_NEAR(box->y(), 240.0f, 0.01f);
  frames(18);
  EXPECT_TRUE(done);
  EXPECT_EQ(box->y(), 180.0f);
}

TEST_F(TransitionsTest, TransitionOfARemovedObjectEndsWithoutItsCompletion) {
  struct Case {
    std::string what;
    int framesBeforeRemoval;
    bool removeTheParent;
    bool paused;
  };
  // The delay takes 3 frames and the stroke 18, so removal after 2 frames falls in the delay and
  // after 10 in the stroke.
  const std::vector<Case> cases = {
      {"removed along the way", 10, false, false},
      {"removed during the delay", 2, false, false},
      {"its group removed", 10, true, false},
      {"removed while paused", 10, false, true},
  };
  for (const auto& c : cases) {
    engine::Scopes caseScopes;
    engine::Transitions caseTransitions(caseScopes);
    auto parent = std::make_shared<engine::Group>();
    auto piece = std::make_shared<engine::Rect>();
    parent->adopt(piece);
    engine::Rect& target = *piece;
    piece.reset();  // the group is the only owner, as in the game

    bool completed = false;
    auto def = toX(100, 300);
    def.delayMs = 50;
    def.onComplete = [&] { completed = true; };
    caseTransitions.to(target, def);
    for (int i = 0; i < c.framesBeforeRemoval; ++i) caseTransitions.advance(engine::kFrameMs);
    if (c.paused) caseTransitions.pauseAll();
    if (c.removeTheParent) {
      parent->removeSelf();
      // Drops the test's own pointer to the group, and the piece goes with it, since nothing else
      // owns it.
      parent.reset();
    } else {
      target.removeSelf();  // the object is destroyed here
    }
    // Resumed so that a transition wrongly kept would have time to run its completion: 60 frames
    // far exceed the 21 it needs.
    if (c.paused) caseTransitions.resumeAll();
    for (int i = 0; i < 60; ++i) caseTransitions.advance(engine::kFrameMs);
    EXPECT_FALSE(completed) << c.what;
    EXPECT_EQ(caseTransitions.count(), 0u) << c.what;
  }
}

TEST_F(TransitionsTest, CancelledTransitionsStopWithoutTheirCompletion) {
  std::vector<std::string> completed;
  auto named = [&](const std::string& name) {
    auto def = toX(100, 100);
    // The name is copied because the argument is a temporary string that is gone by the time the
    // completion runs.
    def.onComplete = [&completed, name] { completed.push_back(name); };
    return def;
  };
  scopes.enterNew();
  engine::Rect& runWide = newBox();
  engine::Rect& cancelled = newBox();
  transitions.to(*box, named("scene"));
  transitions.to(runWide, named("run-wide"), engine::Lifetime::Run);
  // Run lifetime keeps this one out of reach of cancelScope, so only the cancel by id can stop it.
  const engine::TransitionId id = transitions.to(cancelled, named("cancelled"), engine::Lifetime::Run);
  frames(3);
  transitions.cancelScope(scopes.current());
  transitions.cancel(id);
  frames(10);
  EXPECT_EQ(completed, std::vector<std::string>{"run-wide"});
  EXPECT_NEAR(box->x(), 50.0f, 0.01f);
  EXPECT_NEAR(cancelled.x(), 50.0f, 0.01f);
  EXPECT_EQ(runWide.x(), 100.0f);
}

}  // namespace

// With relative set, x and y are offsets added to the starting position: 300 + 20 = 320 and 100 -
// 10 = 90. Had the start been taken when the transition was made, x would end at 20.
TEST_F(TransitionsTest, ARelativeStrokeGoesFromWhereTheObjectStandsWhenItStarts) {
  // Made and paused at x 0, then moved, as a piston dragged in the editor.
  TransitionDef def = toX(20, 200);
  def.y = -10;
  def.relative = true;
  transitions.to(*box, def);
  transitions.pauseAll();
  box->setPosition(300, 100);
  frames(5);
  EXPECT_EQ(box->x(), 300.0f);
  transitions.resumeAll();
  frames(6);
  EXPECT_NEAR(box->x(), 310.0f, 0.01f);
  frames(6);
  EXPECT_EQ(box->x(), 320.0f);
  EXPECT_EQ(box->y(), 90.0f);
}
