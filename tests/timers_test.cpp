// Timers and per-frame listeners on game time: when a timer fires, in which
// order, what a timer or listener may do to the others while they run, and
// what leaving a scene takes with it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/time/clock.h"
#include "engine/time/frame_listeners.h"
#include "engine/time/scopes.h"
#include "engine/time/timers.h"

namespace {

// The timer and listener steps of the engine's frames, nothing else.
class TimeTest : public ::testing::Test {
 protected:
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      timers.fireDue();
      listeners.run();
      clock.advance();
    }
  }
  /// Runs frames until the clock shows this frame (the next frame to run).
  void framesUntil(std::int64_t frame) { frames(static_cast<int>(frame - clock.frame())); }

  engine::Clock clock;
  engine::Scopes scopes;
  engine::Timers timers{clock, scopes};
  engine::FrameListeners listeners{scopes};
  std::vector<std::string> log;
};

// ---- Timers ---------------------------------------------------------------

struct DueCase {
  std::int64_t startFrame;
  double delayMs;
  std::int64_t firesAtFrame;
};

TEST_F(TimeTest, TimerFiresAtTheFirstFrameWhoseGameTimeReachesItsDueTime) {
  const std::vector<DueCase> cases = {
      {0, 2000, 120},         // two seconds from the first frame
      {0, 0, 1},              // never in the frame it was started in
      {0, -50, 1},            // a negative delay is no delay
      {0, 1, 1},              // 16.67 ms is the first frame time past 1 ms
      {0, 1000.0 / 60.0, 1},  // exactly one frame
      {0, 17, 2},
      {0, 50, 3},             // 3 x 16.67 ms is 50 ms up to rounding
      {10, 100, 16},
      {37, 1000, 97},
  };
  for (const auto& c : cases) {
    engine::Clock caseClock;
    engine::Scopes caseScopes;
    engine::Timers caseTimers(caseClock, caseScopes);
    while (caseClock.frame() < c.startFrame) {
      caseTimers.fireDue();
      caseClock.advance();
    }
    std::int64_t firedAt = -1;
    caseTimers.after(c.delayMs, [&] { firedAt = caseClock.frame(); });
    while (caseClock.frame() <= c.firesAtFrame + 5) {
      caseTimers.fireDue();
      caseClock.advance();
    }
    EXPECT_EQ(firedAt, c.firesAtFrame) << "started at frame " << c.startFrame << " with " << c.delayMs << " ms";
  }
}

TEST_F(TimeTest, TimersDueInTheSameFrameFireOldestDueFirstAndTiesInCreationOrder) {
  // All of these come due in frame 6 (100 ms); frame 5 is 83.3 ms.
  timers.after(100, [&] { log.push_back("100 first"); });
  timers.after(99, [&] { log.push_back("99"); });
  timers.after(100, [&] { log.push_back("100 second"); });
  timers.after(85, [&] { log.push_back("85"); });
  framesUntil(3);
  // 50 ms from frame 3 is also 100 ms: a tie with the two made before it.
  timers.after(50, [&] { log.push_back("100 from frame 3"); });
  framesUntil(6);
  EXPECT_TRUE(log.empty());
  frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"85", "99", "100 first", "100 second", "100 from frame 3"}));
}

TEST_F(TimeTest, TimerCancelledByAnEarlierOneInTheSameFrameNeverFires) {
  engine::TimerId later = 0;
  bool cancelled = false;
  timers.after(100, [&] {
    log.push_back("first");
    cancelled = timers.cancel(later);
  });
  later = timers.after(100, [&] { log.push_back("later"); });
  frames(20);
  EXPECT_EQ(log, std::vector<std::string>{"first"});
  EXPECT_TRUE(cancelled);
  EXPECT_FALSE(timers.pending(later));
  EXPECT_FALSE(timers.cancel(later));
  EXPECT_EQ(timers.count(), 0u);
}

TEST_F(TimeTest, TimerCancellingItselfOrOneThatFiredIsHarmless) {
  engine::TimerId self = 0;
  bool cancelledSelf = true;
  self = timers.after(10, [&] { cancelledSelf = timers.cancel(self); });
  const engine::TimerId once = timers.after(10, [&] { log.push_back("once"); });
  frames(5);
  EXPECT_FALSE(cancelledSelf);
  EXPECT_FALSE(timers.cancel(once));
  EXPECT_EQ(log, std::vector<std::string>{"once"});
}

TEST_F(TimeTest, TimerStartedByATimerWaitsForTheNextFrameEvenWhenAlreadyDue) {
  std::vector<std::int64_t> firedAt;
  timers.after(100, [&] {
    firedAt.push_back(clock.frame());
    timers.after(0, [&] { firedAt.push_back(clock.frame()); });
    timers.after(50, [&] { firedAt.push_back(clock.frame()); });
  });
  frames(20);
  EXPECT_EQ(firedAt, (std::vector<std::int64_t>{6, 7, 9}));
}

TEST_F(TimeTest, TimerStartedAfterTheTimerStepOfAFrameCountsFromThatFrame) {
  // A per-frame listener runs after the timers; its timer is due one frame on.
  std::int64_t firedAt = -1;
  engine::ListenerId once = 0;
  once = listeners.add([&] {
    timers.after(1000.0 / 60.0, [&] { firedAt = clock.frame(); });
    listeners.remove(once);
  });
  framesUntil(4);
  EXPECT_EQ(firedAt, 1);
}

TEST_F(TimeTest, CancellingAScopeDropsOnlyThatScopesTimers) {
  const engine::ScopeId first = scopes.enterNew();
  timers.after(100, [&] { log.push_back("first scene"); });
  const engine::ScopeId second = scopes.enterNew();
  timers.after(100, [&] { log.push_back("second scene"); });
  timers.after(100, [&] { log.push_back("run-wide"); }, engine::Lifetime::Run);
  EXPECT_NE(first, second);

  timers.cancelScope(second);
  EXPECT_EQ(timers.count(), 2u);
  frames(10);
  EXPECT_EQ(log, (std::vector<std::string>{"first scene", "run-wide"}));
}

// ---- Per-frame listeners ----------------------------------------------------

TEST_F(TimeTest, ListenersRunOnceEveryFrameInTheOrderTheyWereAdded) {
  listeners.add([&] { log.push_back("a"); });
  listeners.add([&] { log.push_back("b"); });
  listeners.add([&] { log.push_back("c"); });
  frames(2);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c", "a", "b", "c"}));
}

TEST_F(TimeTest, ListenerMayRemoveItselfAndOthersWhileTheyRun) {
  engine::ListenerId a = 0, c = 0;
  a = listeners.add([&] { log.push_back("a"); });
  listeners.add([&] {
    log.push_back("b");
    if (clock.frame() == 0) {
      listeners.remove(c);  // not yet run this frame: it does not run
      listeners.remove(a);  // already run this frame: gone from the next
    }
  });
  c = listeners.add([&] { log.push_back("c"); });
  engine::ListenerId self = 0;
  self = listeners.add([&] {
    log.push_back("self");
    listeners.remove(self);
  });
  frames(2);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "self", "b"}));
  EXPECT_EQ(listeners.count(), 1u);
}

TEST_F(TimeTest, ListenerAddedWhileTheyRunStartsWithTheNextFrame) {
  listeners.add([&] {
    log.push_back("frame " + std::to_string(clock.frame()));
    if (clock.frame() == 0) listeners.add([&] { log.push_back("added"); });
  });
  frames(3);
  EXPECT_EQ(log, (std::vector<std::string>{"frame 0", "frame 1", "added", "frame 2", "added"}));
}

TEST_F(TimeTest, CancellingAScopeRemovesOnlyThatScopesListeners) {
  scopes.enterNew();
  listeners.add([&] { log.push_back("old scene"); });
  const engine::ScopeId current = scopes.enterNew();
  listeners.add([&] { log.push_back("scene"); });
  listeners.add([&] { log.push_back("run-wide"); }, engine::Lifetime::Run);
  listeners.add([&] {
    log.push_back("leaving");
    listeners.cancelScope(current);  // the scene's own listener after this one stops too
  });
  listeners.add([&] { log.push_back("after"); });
  frames(2);
  EXPECT_EQ(log, (std::vector<std::string>{"old scene", "scene", "run-wide", "leaving", "old scene", "run-wide"}));
}

}  // namespace
