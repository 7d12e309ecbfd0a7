// Input dispatch on a display tree without a window: which object a touch
// goes to, what passes it on, focus, taps, a widget taking over a touch, and
// objects removed by their own listeners.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/display.h"
#include "engine/input/input.h"
#include "engine/input/keys.h"
#include "engine/storage/folders.h"
#include "engine/time/clock.h"
#include "engine/time/scopes.h"
#include "engine/trace/trace.h"

namespace {

using engine::TouchEvent;
using engine::TouchPhase;

// Events go in through input, listeners on objects or on the screen append to one shared log, and
// a test compares the whole log. A call too many, one missing and one out of order therefore fail
// alike.
class InputTest : public ::testing::Test {
 protected:
  // The body runs after every member is built, so display is constructed from folders before
  // resources gets its value here.
  InputTest() { folders.resources = VIMBREL_SOURCE_RESOURCES; }

  /// A finger event delivered at once, as at the start of a frame.
  void finger(TouchPhase phase, float x, float y) {
    input.push(phase, x, y);
    input.dispatch();
  }
  // The two phases are dispatched separately with no clock step between them, so a tap takes no
  // time. Tests that need a gap between taps call advance().
  void tapAt(float x, float y) {
    finger(TouchPhase::Began, x, y);
    finger(TouchPhase::Ended, x, y);
  }
  // A frame is a sixtieth of a second: 6 frames come to 100 ms and 60 to one second. This steps
  // the clock alone and dispatches nothing.
  void advance(int frames) {
    for (int i = 0; i < frames; ++i) clock.advance();
  }
  /// A rectangle centred at x, y that logs "name phase" and answers `consume`.
  engine::Rect& listening(const std::string& name, float x, float y, bool consume, engine::Group* parent = nullptr) {
    // Later objects lie above earlier ones, so the order of calls sets the stacking. The edges are
    // 50 from the centre; tests that need a smaller target call setSize afterwards.
    engine::Rect& rect = display.newRect(parent ? *parent : display.stage(), x, y, 100, 100);
    // The name and the answer are copied into the closure because it runs after this call has
    // returned.
    rect.addTouchListener([this, name, consume](const TouchEvent& e) {
      log.push_back(name + " " + engine::phaseName(e.phase));
      return consume;
    });
    return rect;
  }
  // Answers false, so the other screen listeners hear the event too. It is added with the default
  // lifetime, which ties it to the scope current at the time.
  void screenLogs(const std::string& name = "screen") {
    input.addScreenListener([this, name](const TouchEvent& e) {
      log.push_back(name + " " + engine::phaseName(e.phase));
      return false;
    });
  }

  // The order of declaration matters: display is built from folders and trace, and input from
  // display, clock and scopes, so each must follow what it is given. Destruction runs the other
  // way, input before the things it was given.
  engine::Trace trace;
  engine::Folders folders;
  engine::Display display{folders, trace};
  engine::Clock clock;
  engine::Scopes scopes;
  engine::Input input{display, clock, scopes};
  std::vector<std::string> log;
};

using Log = std::vector<std::string>;

// The touch at (110, 110) lies on bottom (50 to 150) and top (70 to 170) but not on elsewhere (250
// to 350). Top is created after bottom and so is asked first; the screen listener hears the touch
// only when both have let it through.
TEST_F(InputTest, TouchGoesTopmostFirstAndOnDownWhileListenersReturnFalse) {
  struct Case {
    bool topConsumes, bottomConsumes;
    Log expected;
  };
  const std::vector<Case> cases = {
      {true, true, {"top began"}},
      {false, true, {"top began", "bottom began"}},
      {false, false, {"top began", "bottom began", "screen began"}},
  };
  for (const auto& c : cases) {
    display.stage().clear();
    log.clear();
    // Each round has its own Input, since a screen listener added to the fixture's would stay and
    // log again in the next round. The objects' listeners sit on the shared display, where
    // caseInput finds them.
    engine::Scopes caseScopes;
    engine::Input caseInput(display, clock, caseScopes);
    listening("bottom", 100, 100, c.bottomConsumes);
    listening("top", 120, 120, c.topConsumes);
    listening("elsewhere", 300, 300, true);
    caseInput.addScreenListener([this](const TouchEvent& e) {
      log.push_back(std::string("screen ") + engine::phaseName(e.phase));
      return true;
    });
    caseInput.push(TouchPhase::Began, 110, 110);
    caseInput.dispatch();
    EXPECT_EQ(log, c.expected) << "top " << c.topConsumes << ", bottom " << c.bottomConsumes;
  }
}

TEST_F(InputTest, ObjectsWithoutAListenerLetTouchesThrough) {
  listening("button", 100, 100, true);
  // It spans the full 480 by 360 above the button. The first touch must fall through it to the
  // button; the second has nothing else under it and reaches the screen listener.
  display.newRect(display.stage(), 240, 180, 480, 360);  // a dimmer over everything
  screenLogs();
  finger(TouchPhase::Began, 100, 100);
  finger(TouchPhase::Began, 400, 300);
  EXPECT_EQ(log, (Log{"button began", "screen began"}));
}

TEST_F(InputTest, HiddenObjectTakesNothingWhileANearlyTransparentOneDoes) {
  struct Case {
    std::string what;
    bool visible, groupVisible;
    float alpha;
    std::string taker;
  };
  const std::vector<Case> cases = {
      {"shown", true, true, 1.0f, "cover"},
      {"at alpha 0.01", true, true, 0.01f, "cover"},
      {"hidden", false, true, 1.0f, "beneath"},
      {"in a hidden group", true, false, 1.0f, "beneath"},
  };
  for (const auto& c : cases) {
    display.stage().clear();
    log.clear();
    listening("beneath", 100, 100, true);
    engine::Group& group = display.newGroup();
    // Cover lies above beneath on the same spot, so it wins whenever it can be hit at all.
    engine::Rect& cover = listening("cover", 100, 100, true, &group);
    cover.setVisible(c.visible);
    cover.setAlpha(c.alpha);
    // In the last case the cover's own flag stays true, and only its group is hidden. That must be
    // enough to let the tap through.
    group.setVisible(c.groupVisible);
    tapAt(100, 100);
    EXPECT_EQ(log, (Log{c.taker + " began", c.taker + " ended"})) << c.what;
  }
}

TEST_F(InputTest, ListenersOfOneObjectRunInTheOrderAddedUntilOneConsumes) {
  engine::Rect& rect = display.newRect(display.stage(), 100, 100, 50, 50);
  // Declaring the variable as std::string makes the comparison below go by content, not by
  // pointer, and gives each closure its own copy.
  for (const std::string name : {"first", "second", "third"}) {
    rect.addTouchListener([this, name](const TouchEvent&) {
      log.push_back(name);
      return name == "second";
    });
  }
  screenLogs();
  finger(TouchPhase::Began, 100, 100);
  EXPECT_EQ(log, (Log{"first", "second"}));
}

TEST_F(InputTest, GroupListenerGetsWhatItsChildrenPassOn) {
  engine::Group& group = display.newGroup();
  group.addTouchListener([this](const TouchEvent& e) {
    log.push_back(std::string("group ") + engine::phaseName(e.phase));
    return true;
  });
  // The child answers false, so the touch climbs to the group, whose listener runs after the
  // child's.
  listening("child", 100, 100, false, &group);
  finger(TouchPhase::Began, 100, 100);
  finger(TouchPhase::Began, 400, 300);  // beside every child: not the group's
  EXPECT_EQ(log, (Log{"child began", "group began"}));
}

TEST_F(InputTest, FocusSendsTheRestOfTheTouchToTheFocusAloneEvenOffTheObject) {
  listening("beneath", 100, 100, false);
  // It ends at x 120. The finger later moves to 300, where the other object (250 to 350) would
  // consume the event if the focus did not come first.
  engine::Rect& knob = display.newRect(display.stage(), 100, 100, 40, 40);
  knob.addTouchListener([this, &knob](const TouchEvent& e) {
    log.push_back(std::string("knob ") + engine::phaseName(e.phase) + (e.target.get() == &knob ? "" : " (wrong target)"));
    // The focus is bound to this finger's id and is set while Began is still being delivered, so
    // it already counts for this event.
    if (e.phase == TouchPhase::Began) input.setFocus(&knob, e.id);
    return false;  // even so, nothing beneath gets a focused touch
  });
  listening("other", 300, 100, true);
  screenLogs();

  finger(TouchPhase::Began, 100, 100);
  finger(TouchPhase::Moved, 300, 100);
  finger(TouchPhase::Ended, 300, 100);
  EXPECT_EQ(log, (Log{"knob began", "knob moved", "knob ended"}));

  log.clear();  // the focus ended with the touch
  finger(TouchPhase::Began, 300, 100);
  EXPECT_EQ(log, (Log{"other began"}));
}

TEST_F(InputTest, FingersAreDeliveredSeparately) {
  engine::Rect& left = display.newRect(display.stage(), 100, 100, 40, 40);
  left.addTouchListener([this, &left](const TouchEvent& e) {
    log.push_back("left " + std::to_string(e.id) + " " + engine::phaseName(e.phase));
    if (e.phase == TouchPhase::Began) input.setFocus(&left, e.id);
    return true;
  });
  listening("right", 300, 100, true);
  // The four events wait in the queue until one dispatch delivers them in the order pushed. Both
  // moves end on the right object, so only the focus can send finger 1's move to the left one; a
  // focus shared by all fingers would send finger 2's there as well.
  input.push(TouchPhase::Began, 100, 100, 1);
  input.push(TouchPhase::Began, 300, 100, 2);
  input.push(TouchPhase::Moved, 300, 110, 1);  // finger 1 has the focus
  input.push(TouchPhase::Moved, 300, 110, 2);  // finger 2 does not
  input.dispatch();
  EXPECT_EQ(log, (Log{"left 1 began", "right began", "left 1 moved", "right moved"}));
}

// The interval runs from the previous tap, not from the first: the third tap comes 383 ms after
// the first but 283 ms after the second, and still counts as 3.
TEST_F(InputTest, TapsCountWithinTheMultiTapIntervalAndStartAgainAfterIt) {
  std::vector<int> counts;
  engine::Rect& rect = display.newRect(display.stage(), 100, 100, 100, 100);
  rect.addTapListener([&](const engine::TapEvent& e) {
    counts.push_back(e.numTaps);
    return true;
  });
  tapAt(100, 100);
  advance(6);  // 100 ms
  tapAt(102, 101);
  advance(17);  // 283 ms: still within the interval
  tapAt(100, 100);
  advance(19);  // 316 ms: too late
  tapAt(100, 100);
  advance(3);
  // This is 50 ms after the last tap and still on the object (50 to 150), so the 40 units between
  // the taps alone reset the count.
  tapAt(140, 100);  // in time, but too far from the last tap
  EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 1, 1}));

  counts.clear();
  input.setMultiTapInterval(500);
  // A full second is longer than the new interval, so the next tap starts at 1 whatever came
  // before.
  advance(60);
  tapAt(100, 100);
  // With the default interval 316 ms was already too late, so this pair counts to 2 only because
  // the interval was raised.
  advance(27);  // 450 ms
  tapAt(100, 100);
  EXPECT_EQ(counts, (std::vector<int>{1, 2}));
}

TEST_F(InputTest, TapsCountPerObjectAndGoOnlyToTheObjectThatTookTheTouch) {
  std::vector<std::string> taps;
  // The return type is written out because a plain lambda would return the rect by value, while
  // the test later adds a listener to the object in the tree.
  auto tapLogger = [&](const std::string& name, float x) -> engine::Rect& {
    engine::Rect& rect = display.newRect(display.stage(), x, 100, 40, 40);
    rect.addTapListener([&taps, name](const engine::TapEvent& e) {
      taps.push_back(name + " " + std::to_string(e.numTaps));
      return true;
    });
    return rect;
  };
  // Left spans 80 to 120 and right 100 to 140, with right above where they overlap. Taps at 90 and
  // 130 therefore hit one of them each.
  engine::Rect& left = tapLogger("left", 100);
  tapLogger("right", 120);
  // Neighbours: in time and close by, but each tap is the first on its object.
  tapAt(90, 100);
  advance(6);
  tapAt(130, 100);
  advance(6);
  tapAt(130, 100);
  EXPECT_EQ(taps, (std::vector<std::string>{"left 1", "right 1", "right 2"}));

  // An object above that takes the touch and hears no taps keeps them from
  // what lies beneath (a palette over a piece), and a taker that hears taps
  // gets them even where it lies beneath another tap listener.
  taps.clear();
  engine::Rect& cover = listening("cover", 100, 100, true);
  // Now it spans 90 to 110: it hides the middle of left but leaves x 112 free for the last tap.
  cover.setSize(20, 20);
  advance(60);
  tapAt(100, 100);
  advance(6);
  tapAt(100, 100);
  EXPECT_TRUE(taps.empty());
  // Left now consumes touches while right still hears only taps. At x 112 the touch passes through
  // right and is taken by left, which is why the tap goes there.
  left.addTouchListener([](const TouchEvent&) { return true; });
  advance(60);
  tapAt(112, 100);  // on both, the right one above
  EXPECT_EQ(taps, (std::vector<std::string>{"left 1"})) << "the right one above takes no touches, so no taps";
}

TEST(Keys, ChordsReadBackAndGoToTheFirstListenerThatTakesThem) {
  struct Case {
    const char* text;
    bool ok;
    const char* chord;
  };
  // Parsing ignores case and the order of the modifiers, and chord() writes them in one fixed
  // order, so shift+ctrl+z reads back as ctrl+shift+z. A text that is refused has no chord to
  // compare.
  const Case cases[] = {{"z", true, "z"},           {"Ctrl+Z", true, "ctrl+z"},
                        {"shift+ctrl+z", true, "ctrl+shift+z"}, {"alt+z", false, ""},
                        {"ctrl+", false, ""},       {"", false, ""}};
  for (const Case& c : cases) {
    engine::KeyPress press;
    EXPECT_EQ(engine::KeyPress::parse(c.text, &press), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(press.chord(), c.chord) << c.text;
    }
  }

  engine::Scopes scopes;
  engine::Keys keys(scopes);
  std::vector<std::string> heard;
  // Consumes g and passes other keys on. Its lifetime carries it through cancelScope, unlike the
  // next listener, which belongs to the scope entered just before it is added.
  keys.addListener([&](const engine::KeyPress& p) {
    heard.push_back("run " + p.chord());
    return p.key == "g";
  }, engine::Lifetime::Run);
  scopes.enterNew();
  keys.addListener([&](const engine::KeyPress& p) {
    heard.push_back("scene " + p.chord());
    return true;
  });
  keys.push({"g"});
  keys.push({"z", true});
  // This must run before the scope is cancelled, or the scene's listener would be gone before
  // ctrl+z reached it. The g never gets that far, because the first listener takes it.
  keys.dispatch();
  keys.cancelScope(scopes.current());
  keys.push({"c"});
  keys.dispatch();
  EXPECT_EQ(heard, (std::vector<std::string>{"run g", "run ctrl+z", "scene ctrl+z", "run c"}));
}

TEST_F(InputTest, TouchThatEndsFarFromItsStartIsNotATap) {
  struct Case {
    float endX;
    bool tap;
  };
  // The object spans 0 to 200, so every end is still on it and only the distance from the start
  // decides: 8 units make a tap, 25 do not.
  const std::vector<Case> cases = {{100, true}, {108, true}, {125, false}, {160, false}};
  int taps = 0;
  engine::Rect& rect = display.newRect(display.stage(), 100, 100, 200, 200);
  rect.addTapListener([&](const engine::TapEvent&) {
    ++taps;
    return true;
  });
  for (const auto& c : cases) {
    taps = 0;
    advance(60);
    finger(TouchPhase::Began, 100, 100);
    finger(TouchPhase::Moved, c.endX, 100);
    finger(TouchPhase::Ended, c.endX, 100);
    EXPECT_EQ(taps, c.tap ? 1 : 0) << "ending at x " << c.endX;
  }
  // A cancelled touch is no tap either.
  taps = 0;
  advance(60);
  finger(TouchPhase::Began, 100, 100);
  // It is cancelled where it began, so the distance would allow a tap and the phase alone rules it
  // out.
  finger(TouchPhase::Cancelled, 100, 100);
  EXPECT_EQ(taps, 0);
}

// No object here has a touch listener, so no taker decides where the tap goes. It passes the
// hidden object on top, then middle, which answers false, and stops at bottom.
TEST_F(InputTest, TapGoesToTheTopmostTapListenerThatTakesIt) {
  std::vector<std::string> taps;
  auto tapLogger = [&](const std::string& name, float x, bool consume) {
    engine::Rect& rect = display.newRect(display.stage(), x, 100, 100, 100);
    rect.addTapListener([&taps, name, consume](const engine::TapEvent&) {
      taps.push_back(name);
      return consume;
    });
  };
  tapLogger("bottom", 100, true);
  tapLogger("middle", 110, false);
  engine::Rect& hidden = display.newRect(display.stage(), 100, 100, 100, 100);
  hidden.addTapListener([&](const engine::TapEvent&) {
    taps.push_back("hidden");
    return true;
  });
  hidden.setVisible(false);
  tapAt(100, 100);
  EXPECT_EQ(taps, (std::vector<std::string>{"middle", "bottom"}));
}

TEST_F(InputTest, TakeOverCancelsTheHolderAndSendsTheRestToTheWidget) {
  // A scroll view: a button inside it has the touch until the finger has
  // moved far, then the view takes it over. The button may hold the focus
  // or simply be the object under the finger.
  for (const bool buttonFocuses : {true, false}) {
    display.stage().clear();
    Log button, view;
    engine::Group& scrollView = display.newGroup();
    scrollView.addTouchListener([&](const TouchEvent& e) {
      view.push_back(std::string(engine::phaseName(e.phase)) + " " + std::to_string(static_cast<int>(e.y)));
      return true;
    });
    engine::Rect& knob = display.newRect(scrollView, 100, 100, 100, 100);
    // The closures refer to this round's logs, and the next round clears the stage before it sends
    // any event.
    knob.addTouchListener([&, buttonFocuses](const TouchEvent& e) {
      button.push_back(engine::phaseName(e.phase));
      if (e.phase == TouchPhase::Began && buttonFocuses) input.setFocus(&knob, e.id);
      // The distance is taken from where the touch began: the move to 110 is 10 away and stays
      // with the button, the one to 130 is 30 away and passes the limit. The call comes from
      // inside the holder's own listener, so the button logs this move first and its cancellation
      // after it.
      if (e.phase == TouchPhase::Moved && std::abs(e.y - e.yStart) > 20) input.takeOver(scrollView, e);
      return true;
    });

    finger(TouchPhase::Began, 100, 100);
    finger(TouchPhase::Moved, 100, 110);
    finger(TouchPhase::Moved, 100, 130);  // far enough: the view takes over
    finger(TouchPhase::Moved, 100, 300);  // off the view, still its touch
    finger(TouchPhase::Ended, 100, 300);
    EXPECT_EQ(button, (Log{"began", "moved", "moved", "cancelled"})) << "focus " << buttonFocuses;
    // The next check steps back two entries from the end, so a shorter log must stop the test
    // here.
    ASSERT_GE(view.size(), 2u) << "focus " << buttonFocuses;
    // Only the last two entries are fixed. What the view hears at the moment it takes over is left
    // open, except that it must not be a began at the touch's first position.
    EXPECT_EQ(Log(view.end() - 2, view.end()), (Log{"moved 300", "ended 300"})) << "focus " << buttonFocuses;
    EXPECT_EQ(std::count(view.begin(), view.end(), "began 100"), 0);
  }
}

TEST_F(InputTest, RemovingTheTouchedObjectInsideItsOwnListenerIsSafe) {
  listening("beneath", 100, 100, true);
  // The closure keeps its own copy of this pointer. If removing the object destroyed the running
  // closure, reading the text through that copy would touch freed memory.
  auto state = std::make_shared<std::string>("still here");
  engine::Rect& doomed = display.newRect(display.stage(), 100, 100, 100, 100);
  doomed.addTouchListener([this, &doomed, state](const TouchEvent& e) {
    doomed.removeSelf();  // destroys the object and the listeners it holds
    log.push_back("doomed " + *state);  // this closure must still be alive
    // False for Began, so the touch goes on to the object beneath, which then receives its end as
    // well.
    return e.phase != TouchPhase::Began;
  });
  doomed.addTapListener([this](const engine::TapEvent&) {
    log.push_back("doomed tap");
    return true;
  });
  tapAt(100, 100);
  EXPECT_EQ(log, (Log{"doomed still here", "beneath began", "beneath ended"}));
  EXPECT_EQ(display.stage().numChildren(), 1u);
}

TEST_F(InputTest, RemovingTheFocusOrItsGroupEndsTheTouchQuietly) {
  listening("beneath", 100, 100, true);
  engine::Group& group = display.newGroup();
  engine::Rect& held = display.newRect(group, 100, 100, 100, 100);
  held.addTouchListener([this, &held, &group](const TouchEvent& e) {
    log.push_back(std::string("held ") + engine::phaseName(e.phase));
    if (e.phase == TouchPhase::Began) input.setFocus(&held, e.id);
    // The focused object goes with its parent, in the middle of its own event. The two events that
    // follow must reach neither the object beneath, which is still under the finger, nor the
    // screen.
    if (e.phase == TouchPhase::Moved) group.removeSelf();
    return true;
  });
  screenLogs();
  finger(TouchPhase::Began, 100, 100);
  finger(TouchPhase::Moved, 105, 100);
  finger(TouchPhase::Moved, 110, 100);
  finger(TouchPhase::Ended, 110, 100);
  EXPECT_EQ(log, (Log{"held began", "held moved"}));
}

TEST_F(InputTest, LeavingAScopeDropsItsScreenListenersAndEveryFocus) {
  const engine::ScopeId scene = scopes.enterNew();
  screenLogs("scene");
  input.addScreenListener(
      [this](const TouchEvent& e) {
        log.push_back(std::string("run-wide ") + engine::phaseName(e.phase));
        return false;
      },
      engine::Lifetime::Run);
  engine::Rect& knob = display.newRect(display.stage(), 100, 100, 40, 40);
  knob.addTouchListener([this, &knob](const TouchEvent& e) {
    log.push_back(std::string("knob ") + engine::phaseName(e.phase));
    if (e.phase == TouchPhase::Began) input.setFocus(&knob, e.id);
    return true;
  });
  finger(TouchPhase::Began, 100, 100);
  input.cancelScope(scene);
  // The finger is off the knob, so only a focus could bring this move to it. The knob is still on
  // the stage, but its focus went with the scope, and the run-wide listener is the only one left
  // to hear.
  finger(TouchPhase::Moved, 300, 300);
  EXPECT_EQ(log, (Log{"knob began", "run-wide moved"}));
}

}  // namespace

// With a second listener still waiting, removing the object stops the touch altogether. In the
// earlier test a lone listener removes its object and answers false, and there the touch goes on
// to what lies beneath.
TEST_F(InputTest, ListenersAfterOneThatRemovedTheirObjectAreNotCalled) {
  engine::Rect& rect = listening("below", 100, 100, true);
  engine::Rect& top = display.newRect(display.stage(), 100, 100, 100, 100);
  top.addTouchListener([](const TouchEvent& e) {
    e.target->removeSelf();
    return false;
  });
  top.addTouchListener([this](const TouchEvent& e) {
    log.push_back(e.target ? "second listener with its object" : "second listener without its object");
    return true;
  });
  finger(TouchPhase::Began, 100, 100);
  EXPECT_EQ(log, Log{}) << "the touch ends with the removed object; nothing beneath hears it either";
  EXPECT_TRUE(rect.parent());
}

TEST_F(InputTest, ScreenListenerRemovedDuringDispatchIsNotCalled) {
  // Declared ahead of the first listener, which holds it by reference and reads it at dispatch,
  // when the id below has been stored.
  engine::ListenerId second = 0;
  input.addScreenListener([this, &second](const TouchEvent&) {
    log.push_back("first");
    // The removal must already count for the event being delivered: the first listener answers
    // false, so the second would be next.
    input.removeScreenListener(second);
    return false;
  });
  second = input.addScreenListener([this](const TouchEvent&) {
    log.push_back("second");
    return false;
  });
  finger(TouchPhase::Began, 10, 10);
  EXPECT_EQ(log, Log{"first"});
}

TEST_F(InputTest, ObjectScaledToNothingTakesNoTouch) {
  // A zero on either axis leaves no area, and such a transform has no inverse. Even a touch at the
  // exact centre must miss.
  for (auto [sx, sy] : {std::pair{0.0f, 1.0f}, std::pair{1.0f, 0.0f}, std::pair{0.0f, 0.0f}}) {
    display.stage().clear();
    log.clear();
    engine::Rect& rect = listening("flat", 100, 100, true);
    rect.setScale(sx, sy);
    finger(TouchPhase::Began, 400, 300);
    finger(TouchPhase::Began, 100, 100);
    EXPECT_EQ(log, Log{}) << "scale " << sx << " by " << sy;
  }
}

// A finger is larger than a small control: with a touch margin, a touch that
// nothing under it takes goes to the nearest listening object within the margin.
TEST_F(InputTest, TouchMarginGivesAMissToTheNearestObjectWithinIt) {
  struct Case {
    const char* what;
    float margin, x, y;
    Log expected;
  };
  // Two 20 by 20 squares: left from 90 to 110, right from 140 to 160.
  const std::vector<Case> cases = {
      {"on the left one", 18, 100, 100, {"left began"}},
      {"5 beside the left, 25 from the right", 18, 115, 100, {"left began"}},
      {"18 from the left, 12 from the right: the nearer", 18, 128, 100, {"right began"}},
      {"19 below the left: beyond the margin", 18, 100, 129, {"screen began"}},
      {"diagonally beyond the corner: the distance, not each axis", 18, 110 + 13, 110 + 13, {"screen began"}},
      {"no margin: only what is drawn", 0, 115, 100, {"screen began"}},
  };
  // Added once, outside the loop, because clearing the stage does not remove screen listeners and
  // each round would add another entry.
  screenLogs();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    display.stage().clear();
    log.clear();
    engine::Rect& left = listening("left", 100, 100, true);
    left.setSize(20, 20);
    engine::Rect& right = listening("right", 150, 100, true);
    right.setSize(20, 20);
    input.setTouchMargin(c.margin);
    finger(TouchPhase::Began, c.x, c.y);
    EXPECT_EQ(log, c.expected);
  }
  // A control's "is the finger still on me": its drawing or its margin.
  engine::Rect& left = listening("left", 100, 100, true);
  left.setSize(20, 20);
  input.setTouchMargin(18);
  // Exactly 18 from the edge at 110 still counts; one unit more does not.
  EXPECT_TRUE(input.touches(left, {128, 100}));
  EXPECT_FALSE(input.touches(left, {129, 100}));
}

TEST_F(InputTest, TouchMarginYieldsToWhatIsDrawnUnderTheFinger) {
  input.setTouchMargin(18);
  engine::Rect& small = listening("small", 100, 100, true);
  small.setSize(20, 20);
  // A panel under the finger that takes the touch: the small square 15 beside it gets nothing.
  engine::Rect& panel = listening("panel", 150, 100, true);
  // It now spans 120 to 180, so the touch at 125 is on it.
  panel.setSize(60, 60);
  finger(TouchPhase::Began, 125, 100);
  EXPECT_EQ(log, Log{"panel began"});
  // One that lets it through (a listener answering false) hands it on to the margin.
  log.clear();
  display.stage().clear();
  engine::Rect& small2 = listening("small", 100, 100, true);
  small2.setSize(20, 20);
  engine::Rect& passing = listening("passing", 150, 100, false);
  passing.setSize(60, 60);
  finger(TouchPhase::Began, 125, 100);
  EXPECT_EQ(log, (Log{"passing began", "small began"}));
  // Hidden objects take nothing, not even through the margin.
  log.clear();
  small2.setVisible(false);
  // This is 15 below the small square, so within the margin if it were shown, and 20 to the left
  // of the passing panel, which is beyond it.
  finger(TouchPhase::Began, 100, 125);
  EXPECT_EQ(log, Log{});
}
