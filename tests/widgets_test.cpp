// The widgets on a headless engine, driven by touches and frames: the scroll
// view (hand-over from a child button, dragging, momentum, the soft stop at
// the ends, clipping, removal mid-motion) and the slider (values, phases,
// setting the value quietly).
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/display/display.h"
#include "engine/input/input.h"
#include "engine/runtime/engine.h"
#include "engine/widgets/scroll_view.h"
#include "engine/widgets/slider.h"
#include "support.h"

namespace {

using engine::HandOver;
using engine::ScrollView;
using engine::Slider;
using engine::TouchPhase;
using Log = std::vector<std::string>;

// Base fixture: one headless engine, started with a data folder of its own, which moves on just
// when a test runs a frame. Time therefore stands still between touches, and the number of frames
// a test runs decides speeds and glides.
class WidgetTest : public ::testing::Test {
 protected:
  WidgetTest()
      : engine_(engine::Options{
            .headless = true, .dataDir = dir_ / "data", .resources = VIMBREL_SOURCE_RESOURCES}) {
    std::string error;
    EXPECT_TRUE(engine_.start(&error)) << error;
  }

  // Each touch takes a frame of its own, so a row of moves reads as motion over time and gives the
  // strip a speed to coast with.
  void touch(TouchPhase phase, float x, float y) {
    engine_.input().push(phase, x, y);
    engine_.runFrame();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine_.runFrame();
  }
  engine::Group& stage() { return engine_.display().stage(); }

  // Must stay above engine_: members are built in this order, and the engine's options take their
  // data path from dir_. It is also destroyed after the engine, so the folder outlasts its user.
  testing_support::TempDir dir_;
  engine::Engine engine_;
};

// The stage select's strip: a window from x 18 to 462, four 206-wide buttons
// 230 apart and 40 units to spare after the last, so it scrolls 509 units.
class ScrollViewTest : public WidgetTest {
 protected:
  static constexpr float kLeft = 18, kButtonY = 210, kEmptyY = 40;
  // Last button's centre 810, plus half its width 103, plus the margin 40, makes 953 units of
  // content; less the window's 444 that leaves 509.
  static constexpr float kMaxScroll = 810 + 103 + 40 - 444;

  ScrollViewTest() { build(); }

  // Replaces the strip with a fresh one at scroll 0 and empties the log, so a test can call it
  // once for each of its cases. On the first call there is no window yet, hence the check.
  void build(HandOver when = HandOver::Sideways) {
    if (strip.window()) strip.window()->removeSelf();
    log.clear();
    strip = ScrollView::create(
        engine_, stage(),
        {.left = kLeft, .top = 0, .width = 444, .height = 360, .marginAfter = 40});
    for (int i = 0; i < 4; ++i) addButton("stage" + std::to_string(i + 1), 120 + 230.0f * i, when);
  }
  /// A button as the game makes one: it takes the touch, acts on "ended",
  /// and its one line for the strip comes first.
  engine::Rect& addButton(const std::string& name, float x, HandOver when = HandOver::Sideways) {
    // x is measured in the content, not on the stage: a button at 350 appears at 18 + 350 = 368
    // while the strip is at scroll 0.
    engine::Rect& button = engine_.display().newRect(*strip.content(), x, kButtonY, 206, 206);
    button.setFillColor({1, 0, 0, 1});
    // The listener keeps its own copy of the strip's handle, so a later build() that reassigns the
    // member does not turn an old button towards the new strip. The copy acts on the same strip:
    // scrolling begun through it shows in strip.scrollX().
    button.addTouchListener([this, name, when, &button, view = strip](const engine::TouchEvent& e) {
      // This has to come before the log line and the action. Once the strip takes the touch, the
      // move that caused it is not logged and the button cannot act on it.
      if (view.takesOver(e, when)) return true;
      log.push_back(name + " " + engine::phaseName(e.phase));
      // Focus ties the later phases of this touch to the button, by the touch's id.
      if (e.phase == TouchPhase::Began) engine_.input().setFocus(&button, e.id);
      if (e.phase == TouchPhase::Ended) log.push_back(name + " acts");
      return true;
    });
    return button;
  }
  /// Drags from x to x + travel in steps of `step` a frame, at height y.
  void drag(float x, float y, float travel, float step) {
    // Leaves the finger down, so the caller decides when to send the lift and from what point.
    touch(TouchPhase::Began, x, y);
    for (float moved = 0; std::abs(moved) < std::abs(travel);) {
      // The last step is cut to land exactly on the travel: -100 in steps of -30 goes -30, -60,
      // -90, -100. A step of zero with any travel would never finish.
      moved = std::abs(moved + step) > std::abs(travel) ? travel : moved + step;
      touch(TouchPhase::Moved, x + moved, y);
    }
  }
  /// Frames until the strip rests (at most `limit`); how many it took.
  int settle(int limit = 600) {
    // The limit keeps a strip that never rests from hanging the test. A result equal to the limit
    // does not tell whether it rested, so callers that care ask moving() afterwards.
    int n = 0;
    while (strip.moving() && n < limit) frames(1), ++n;
    return n;
  }

  ScrollView strip;
  Log log;
};

TEST_F(ScrollViewTest, ButtonKeepsTheTouchUntilItMovesMoreThanFiveUnits) {
  struct Case {
    float dx, dy;
    HandOver when;
    bool handedOver;
  };
  // Exactly five units still belong to the button; six do not. The last case travels about 5.8
  // units in a straight line, but neither 3 nor 5 exceeds five, so each direction is measured by
  // itself.
  const std::vector<Case> cases = {
      {0, 0, HandOver::Sideways, false}, {4, 0, HandOver::Sideways, false},
      {5, 0, HandOver::Sideways, false}, {6, 0, HandOver::Sideways, true},
      {-6, 0, HandOver::Sideways, true}, {0, 30, HandOver::Sideways, false},
      {0, 6, HandOver::AnyWay, true},    {3, -5, HandOver::AnyWay, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "moved " << c.dx << ", " << c.dy);
    build(c.when);
    // At scroll 0 a drag to the right would meet the soft stop and move less than the finger,
    // which would spoil the exact figures below.
    strip.setScrollX(100);  // room to scroll either way
    // The centre of the second button on the stage at scroll 100: 18 + 350 - 100 = 268.
    const float x = kLeft + 350 - 100;
    touch(TouchPhase::Began, x, kButtonY);
    touch(TouchPhase::Moved, x + c.dx, kButtonY + c.dy);
    // Taken over, the content follows the finger's whole travel at once.
    EXPECT_FLOAT_EQ(strip.scrollX(), c.handedOver ? 100 - c.dx : 100);
    touch(TouchPhase::Ended, x + c.dx, kButtonY + c.dy);
    if (c.handedOver) {
      // The button hears "cancelled" in place of the move and the lift, so it does not act.
      EXPECT_EQ(log, (Log{"stage2 began", "stage2 cancelled"}));
    } else {
      EXPECT_EQ(log, (Log{"stage2 began", "stage2 moved", "stage2 ended", "stage2 acts"}));
    }
  }
}

// Ten units a step passes the threshold on the first move. After that the scroll is the finger's
// distance from where it went down, so moving back from 100 to 40 units away brings the strip back
// to 40.
TEST_F(ScrollViewTest, HandedOverTouchScrollsWithTheFingerToItsEnd) {
  drag(kLeft + 350, kButtonY, -100, -10);
  EXPECT_FLOAT_EQ(strip.scrollX(), 100);
  touch(TouchPhase::Moved, kLeft + 350 - 40,
        kButtonY + 80);  // back a little, and down: only x counts
  EXPECT_FLOAT_EQ(strip.scrollX(), 40);
  EXPECT_EQ(log, (Log{"stage2 began", "stage2 cancelled"}));
}

TEST_F(ScrollViewTest, TouchOnEmptySpaceScrollsAtOnce) {
  touch(TouchPhase::Began, 300, kEmptyY);
  // Three units would not be enough to take a touch from a button, but on empty space there is no
  // threshold to pass.
  touch(TouchPhase::Moved, 297, kEmptyY);
  EXPECT_FLOAT_EQ(strip.scrollX(), 3);
  touch(TouchPhase::Moved, 250, kEmptyY + 200);
  EXPECT_FLOAT_EQ(strip.scrollX(), 50);
  EXPECT_TRUE(log.empty());
}

// Both cases make the same drag at 20 units a frame and differ in how long the finger rests before
// lifting. Thirty still frames must wipe out the speed gathered by the drag.
TEST_F(ScrollViewTest, FlickCoastsOnAndStopsWhileAFingerHeldStillDoesNot) {
  struct Case {
    int stillFrames;
    bool coasts;
  };
  for (const Case c : {Case{0, true}, Case{30, false}}) {
    SCOPED_TRACE(testing::Message() << c.stillFrames << " frames still before lifting");
    build();
    drag(400, kEmptyY, -100, -20);
    frames(c.stillFrames);
    const float released = strip.scrollX();
    EXPECT_FLOAT_EQ(released, 100);
    // Lifted at the point of the last move, so the lift adds no travel of its own.
    touch(TouchPhase::Ended, 300, kEmptyY);
    const int took = settle();
    // Separates a strip that has come to rest from one that merely used up the 600 frames of
    // settle().
    EXPECT_FALSE(strip.moving()) << "still moving after " << took << " frames";
    if (c.coasts) {
      EXPECT_GT(strip.scrollX(), released + 100);
      EXPECT_LE(strip.scrollX(), kMaxScroll);
    } else {
      EXPECT_FLOAT_EQ(strip.scrollX(), released);
    }
    const float rested = strip.scrollX();
    // Further frames must not shift a strip that says it is at rest.
    frames(30);
    EXPECT_FLOAT_EQ(strip.scrollX(), rested);
  }
}

TEST_F(ScrollViewTest, PulledPastAnEndItResistsThenEasesBackToTheEnd) {
  struct Case {
    const char* end;
    float startAt, pull, endAt;
  };
  // The sign of the pull is chosen to lead outwards: a finger going right lowers the scroll below
  // 0, and one going left raises it above 509.
  for (const Case c : {Case{"start", 0, 100, 0}, Case{"far end", kMaxScroll, -100, kMaxScroll}}) {
    SCOPED_TRACE(c.end);
    build();
    strip.setScrollX(c.startAt);
    drag(240, kEmptyY, c.pull, c.pull / 10);
    // How far the strip stands beyond its end. It must give way visibly, by more than 10, yet
    // clearly less than the finger's 100.
    const float past = std::abs(strip.scrollX() - c.endAt);
    EXPECT_GT(past, 10);
    EXPECT_LT(past, 60);  // the finger went 100
    touch(TouchPhase::Ended, 240 + c.pull, kEmptyY);
    settle();
    EXPECT_FLOAT_EQ(strip.scrollX(), c.endAt);
  }
}

TEST_F(ScrollViewTest, FlickIntoTheFarEndGoesSoftlyPastItAndSettlesOnIt) {
  // Starts at 409; the drag of 60 brings it to 469, still 40 short of the end, so whatever carries
  // it past 509 is momentum.
  strip.setScrollX(kMaxScroll - 100);
  drag(400, kEmptyY, -60, -30);
  touch(TouchPhase::Ended, 340, kEmptyY);
  EXPECT_LT(strip.scrollX(), kMaxScroll);  // let go inside the ends, coasting
  // The strip goes beyond the end and comes back, so its final position would not show the
  // overshoot; the farthest point has to be recorded frame by frame.
  float farthest = strip.scrollX();
  for (int i = 0; i < 600 && strip.moving(); ++i) {
    frames(1);
    farthest = std::max(farthest, strip.scrollX());
  }
  EXPECT_GT(farthest, kMaxScroll + 1);
  EXPECT_LT(farthest, kMaxScroll + 100);
  EXPECT_FLOAT_EQ(strip.scrollX(), kMaxScroll);
}

TEST_F(ScrollViewTest, TouchOnAButtonCatchesCoastingContentWithoutPressingIt) {
  // Dragged along empty space above the buttons, so the log is still empty when the strip begins
  // to coast.
  drag(400, kEmptyY, -100, -20);
  touch(TouchPhase::Ended, 300, kEmptyY);
  frames(3);
  ASSERT_TRUE(strip.moving());
  // The third button's centre on the stage at this moment. The strip is still moving, so the place
  // must be worked out from the current scroll just before the touch.
  const float buttonX = kLeft + 580 - strip.scrollX();
  touch(TouchPhase::Began, buttonX, kButtonY);
  // Read after the frame that handles the touch, so any motion within that frame is not counted
  // against the catch.
  const float caught = strip.scrollX();
  frames(20);
  EXPECT_FLOAT_EQ(strip.scrollX(), caught);
  touch(TouchPhase::Ended, buttonX, kButtonY);
  EXPECT_TRUE(log.empty());  // the button never knew
}

TEST_F(ScrollViewTest, ContentNarrowerThanTheWindowDoesNotScrollAway) {
  // build() always adds four buttons, so this test makes its own strip. One button ends at 120 +
  // 103, and with the margin of 40 the content is 263 wide in a window of 444.
  strip.window()->removeSelf();
  strip = ScrollView::create(engine_, stage(),
                             {.left = kLeft, .width = 444, .height = 360, .marginAfter = 40});
  addButton("only", 120);
  EXPECT_FLOAT_EQ(strip.maxScrollX(), 0);
  strip.setScrollX(50);
  EXPECT_FLOAT_EQ(strip.scrollX(), 0);
  // With nothing to scroll, both ends are at 0, and a pull in either direction has to come back
  // there.
  for (const float pull : {-150.0f, 150.0f}) {
    drag(300, kEmptyY, pull, pull / 5);
    touch(TouchPhase::Ended, 300 + pull, kEmptyY);
    settle();
    EXPECT_FLOAT_EQ(strip.scrollX(), 0) << "pulled " << pull;
  }
}

TEST_F(ScrollViewTest, ScrollToXGlidesThereWithinTheEnds) {
  // The first frame must land strictly between start and goal, which rules out a jump; with the 24
  // that follow, 25 frames cover the 400 milliseconds.
  strip.scrollToX(200, 400);
  frames(1);
  EXPECT_GT(strip.scrollX(), 0);
  EXPECT_LT(strip.scrollX(), 200);
  frames(24);  // 400 ms
  EXPECT_FLOAT_EQ(strip.scrollX(), 200);
  EXPECT_FALSE(strip.moving());
  // A time of zero arrives at once, without a frame, and a goal outside the range is cut to the
  // nearer end: 10000 becomes 509.
  strip.scrollToX(10000, 0);
  EXPECT_FLOAT_EQ(strip.scrollX(), kMaxScroll);
  strip.setScrollX(-30);
  EXPECT_FLOAT_EQ(strip.scrollX(), 0);
}

TEST_F(ScrollViewTest, WhatTheWindowClipsTakesNoTouchesAndIsNotDrawn) {
  // The second button reaches x 471, past the window's right edge at 462.
  touch(TouchPhase::Began, 467, kButtonY);
  touch(TouchPhase::Ended, 467, kButtonY);
  EXPECT_TRUE(log.empty());
  // Twelve units further left is the same button inside the window, which shows that the first
  // touch failed because of the clipping and not for want of a button.
  touch(TouchPhase::Began, 455, kButtonY);
  touch(TouchPhase::Ended, 455, kButtonY);
  EXPECT_EQ(log, (Log{"stage2 began", "stage2 ended", "stage2 acts"}));

  // Blue behind red buttons lets redAt() tell a drawn button from bare background by the red and
  // blue bytes.
  engine_.display().setBackgroundColor({0, 0, 1, 1});
  const auto file = dir_ / "strip.png";
  std::string error;
  ASSERT_TRUE(engine_.saveScreenshot(file, &error)) << error;
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> loaded(IMG_Load(file.string().c_str()),
                                                                  SDL_FreeSurface);
  ASSERT_TRUE(loaded) << IMG_GetError();
  // Brings the picture to four bytes a pixel in the order red, green, blue, alpha, whatever format
  // the file was loaded in; redAt() indexes the bytes on that basis.
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> picture(
      SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0), SDL_FreeSurface);
  // Takes stage units and converts them to pixels, then steps down by pitch, the length of a row
  // in bytes, which may be more than width times four. It refers to the picture by reference, so
  // it also reads the second screenshot after the reset below.
  auto redAt = [&](float x, float y) {
    const engine::Point pixel = engine_.display().toPixels({x, y});
    const auto* p = static_cast<const Uint8*>(picture->pixels) +
                    static_cast<int>(pixel.y) * picture->pitch + 4 * static_cast<int>(pixel.x);
    return p[0] > 200 && p[2] < 50;
  };
  EXPECT_TRUE(redAt(458, kButtonY));
  EXPECT_FALSE(redAt(466, kButtonY));
  // The first button now spans -25 to 181 on the stage, so without clipping it would cover x 14,
  // where the background is expected.
  strip.setScrollX(60);  // the first button now reaches past the left edge
  ASSERT_TRUE(engine_.saveScreenshot(file, &error)) << error;
  loaded.reset(IMG_Load(file.string().c_str()));
  picture.reset(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
  EXPECT_FALSE(redAt(kLeft - 4, kButtonY));
  EXPECT_TRUE(redAt(kLeft + 2, kButtonY));
}

TEST_F(ScrollViewTest, RemovingItsGroupMidMomentumIsSafe) {
  engine::Group& parent = engine_.display().newGroup();
  strip.window()->removeSelf();
  // Counted after the fixture's strip has been removed, as the base for a stage with no strip on
  // it.
  const std::size_t listenersBefore = engine_.frameListeners().count();
  strip = ScrollView::create(engine_, parent, {.width = 444, .height = 360, .marginAfter = 40});
  addButton("stage1", 120);
  addButton("stage2", 350);
  addButton("stage3", 580);
  drag(400, kEmptyY, -100, -20);
  touch(TouchPhase::Ended, 300, kEmptyY);
  frames(2);
  ASSERT_TRUE(strip.moving());
  // Removes the parent and not the strip, so the strip has to notice that it went down with its
  // group while still coasting.
  parent.removeSelf();
  frames(30);
  EXPECT_FALSE(strip.alive());
  EXPECT_FALSE(strip.moving());
  EXPECT_EQ(strip.content(), nullptr);
  EXPECT_EQ(engine_.frameListeners().count(), listenersBefore);
  // The handle outlives what it refers to. Calls on it must then do nothing, and the scroll reads
  // 0, not the 50 just asked for.
  strip.scrollToX(100);
  strip.setScrollX(50);
  EXPECT_FLOAT_EQ(strip.scrollX(), 0);
  // Touches the place where the buttons stood, to show that their listeners went too.
  touch(TouchPhase::Began, 200, kButtonY);
  touch(TouchPhase::Moved, 100, kButtonY);
  touch(TouchPhase::Ended, 100, kButtonY);
  EXPECT_TRUE(log.empty());
}

TEST_F(ScrollViewTest, LeavingTheSceneTakesTheStripAndItsFrameListener) {
  // The fixture's strip is still on the stage here, so the test relies on the difference from this
  // count and not on the count itself.
  const std::size_t listenersBefore = engine_.frameListeners().count();
  struct StripScene final : engine::Scene {
    StripScene(engine::Engine& e, ScrollView& s) : engine(e), strip(s) {}
    engine::Group& newScene() override {
      engine::Group& group = engine.display().newGroup();
      // The handle is written to a variable of the test, so the test can still question the strip
      // after the scene has gone.
      strip = ScrollView::create(engine, group, {.width = 200, .height = 100});
      // Reaches x 350 in a window 200 wide, which gives the glide below room to arrive at 100.
      engine.display().newRect(*strip.content(), 300, 50, 100, 100);
      // A whole second of gliding, so the strip is still in motion when the scene is left a few
      // frames later.
      strip.scrollToX(100, 1000);
      return group;
    }
    engine::Engine& engine;
    ScrollView& strip;
  };
  struct EmptyScene final : engine::Scene {
    explicit EmptyScene(engine::Engine& e) : engine(e) {}
    engine::Group& newScene() override { return engine.display().newGroup(); }
    engine::Engine& engine;
  };
  ScrollView inScene;
  engine_.scenes().registerScene("strip",
                                 [&] { return std::make_unique<StripScene>(engine_, inScene); });
  engine_.scenes().registerScene("empty", [&] { return std::make_unique<EmptyScene>(engine_); });
  engine_.scenes().gotoScene("strip");
  frames(2);
  ASSERT_TRUE(inScene.moving());
  EXPECT_EQ(engine_.frameListeners().count(), listenersBefore + 1);
  engine_.scenes().gotoScene("empty");
  frames(2);
  EXPECT_FALSE(inScene.alive());
  EXPECT_EQ(engine_.frameListeners().count(), listenersBefore);
}

// Fixture for a slider whose values run from 0 to 100 over 100 units of track: the value at a
// point is its distance from kLeft. Reports are logged as phase and value, so tests compare whole
// sequences.
class SliderTest : public WidgetTest {
 protected:
  static constexpr float kLeft = 25, kTop = 25, kMiddleY = kTop + 10;

  Slider make(int value) {
    // Clears away the previous slider and its reports, so that a test may make a new one for each
    // case.
    if (slider.group()) slider.group()->removeSelf();
    reports.clear();
    slider = Slider::create(engine_, stage(),
                            {.left = kLeft,
                             .top = kTop,
                             .value = value,
                             .listener = [this](const engine::SliderEvent& e) {
                               reports.push_back(std::string(engine::phaseName(e.phase)) + " " +
                                                 std::to_string(e.value));
                             }});
    return slider;
  }

  Slider slider;
  Log reports;
};

TEST_F(SliderTest, TouchOnTheTrackPutsTheHandleThereAndOnTheHandleTakesIt) {
  struct Case {
    float x;
    int value;
  };
  // Starting from 50, a touch up to nine units beyond either end still counts and is cut to 0 or
  // 100. The touch at 57 falls on the handle, so the value stays 50 where the bare track would
  // have given 57.
  const std::vector<Case> cases = {
      {kLeft, 0},         {kLeft - 9, 0},   {kLeft + 25, 25}, {kLeft + 100, 100},
      {kLeft + 109, 100}, {kLeft + 57, 50},  // on the handle at 50: taken where it is, no jump
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "touched at " << c.x);
    make(50);
    touch(TouchPhase::Began, c.x, kMiddleY);
    touch(TouchPhase::Ended, c.x, kMiddleY);
    EXPECT_EQ(slider.value(), c.value);
    EXPECT_EQ(reports,
              (Log{"began " + std::to_string(c.value), "ended " + std::to_string(c.value)}));
  }
}

TEST_F(SliderTest, DragReportsEachChangeAndStopsAtTheEnds) {
  make(0);
  // Eight touches give six reports: 30.4 and 30.2 are both 30, and 250 and 300 are both cut to
  // 100, so the second of each pair changes nothing. The lift is reported even without a change.
  touch(TouchPhase::Began, kLeft, kMiddleY);
  touch(TouchPhase::Moved, kLeft + 30.4f, kMiddleY + 40);  // off the slider, still its touch
  touch(TouchPhase::Moved, kLeft + 30.2f, kMiddleY);       // the same whole value: no report
  touch(TouchPhase::Moved, kLeft + 250, kMiddleY);
  touch(TouchPhase::Moved, kLeft + 300, kMiddleY);
  touch(TouchPhase::Moved, kLeft - 80, kMiddleY);
  touch(TouchPhase::Moved, kLeft + 50, kMiddleY);
  touch(TouchPhase::Ended, kLeft + 50, kMiddleY);
  EXPECT_EQ(reports, (Log{"began 0", "moved 30", "moved 100", "moved 0", "moved 50", "ended 50"}));
  EXPECT_EQ(slider.value(), 50);
}

TEST_F(SliderTest, SetValueMovesTheHandleWithoutAReport) {
  make(10);
  slider.setValue(70);
  EXPECT_EQ(slider.value(), 70);
  slider.setValue(150);
  EXPECT_EQ(slider.value(), 100);
  slider.setValue(-5);
  EXPECT_EQ(slider.value(), 0);
  // Puts the handle at 70 again for the touch that follows, four units off its centre; a jump
  // would report 74.
  slider.setValue(70);
  EXPECT_TRUE(reports.empty());
  // The handle went with it: touched where it now is, it does not jump.
  touch(TouchPhase::Began, kLeft + 74, kMiddleY);
  touch(TouchPhase::Ended, kLeft + 74, kMiddleY);
  EXPECT_EQ(reports, (Log{"began 70", "ended 70"}));
}

TEST_F(SliderTest, SliderRemovedByItsOwnListenerReportsNoMore) {
  slider =
      Slider::create(engine_, stage(),
                     {.left = kLeft, .top = kTop, .listener = [this](const engine::SliderEvent& e) {
                        reports.push_back(engine::phaseName(e.phase));
                        // The slider is taken apart while it is still delivering its own event.
                        // The later phases of the same touch must then find nothing left to report
                        // to.
                        if (slider.group()) slider.group()->removeSelf();
                      }});
  touch(TouchPhase::Began, kLeft + 40, kMiddleY);
  touch(TouchPhase::Moved, kLeft + 60, kMiddleY);
  touch(TouchPhase::Ended, kLeft + 60, kMiddleY);
  EXPECT_EQ(reports, (Log{"began"}));
  EXPECT_FALSE(slider.alive());
  // As with the strip, a handle to a removed slider ignores the new value and reads 0.
  slider.setValue(30);
  EXPECT_EQ(slider.value(), 0);
}

TEST_F(SliderTest, TrackAndHandleTakeTheThemesInkAndPanelColour) {
  const engine::Color ink{0.1f, 0.2f, 0.3f, 1}, panel{0.9f, 0.5f, 0.1f, 1};
  engine_.display().setTheme({.title = "Test", .font = "LiberationSans-Bold", .ink = ink, .panel = panel});
  make(40);
  // Drawn in this order: the touch area (unseen), the track, the handle.
  const auto& parts = slider.group()->children();
  // The parts are told apart by position alone, so their number is checked before they are
  // indexed.
  ASSERT_EQ(parts.size(), 3u);
  // Exact comparison of floats is intended: the colours are expected to arrive unchanged, with no
  // arithmetic in between.
  auto same = [](const engine::Color& a, const engine::Color& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
  };
  EXPECT_EQ(parts[0]->fill().a, 0);
  EXPECT_TRUE(same(parts[1]->fill(), ink));
  // The outline's colour is read from the rectangle type, hence the cast.
  const auto& handle = static_cast<const engine::Rect&>(*parts[2]);
  EXPECT_TRUE(same(handle.fill(), panel));
  EXPECT_TRUE(same(handle.strokeColor(), ink));
}

}  // namespace
