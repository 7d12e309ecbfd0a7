// The menu screens on a headless game, driven by touches and time: the main
// menu, the stage select and its strip, the level grids, the settings with
// their sliding switches, the tips tutorial and the side menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/save_table.h"
#include "engine/audio/audio.h"
#include "engine/input/input.h"
#include "play/add_menu.h"
#include "screens/side_menu.h"
#include "support.h"

using testing_support::HeadlessGame;

namespace {

using engine::DisplayObject;
using engine::TouchPhase;
using Names = std::vector<std::string>;

// Walks the tree depth first, adding a parent before its children and siblings in their stored
// order, so a place in the list also tells which object is drawn later. The root is not offered to
// `keep`, and results are added to what `out` already holds.
void collect(engine::Group& root, const std::function<bool(DisplayObject&)>& keep, std::vector<DisplayObject*>& out) {
  for (const auto& child : root.children()) {
    // Skipping a removed group skips everything inside it as well.
    if (child->removed()) continue;
    if (keep(*child)) out.push_back(child.get());
    if (child->kind() == DisplayObject::Kind::Group) collect(static_cast<engine::Group&>(*child), keep, out);
  }
}

// A grid's button and the icons under it share its centre's x within 35 units.
constexpr float kGridHalfSpan = 30;

// Each test plays on a game of its own, entered in SetUp(), and looks at the objects in the
// current scene's tree, the saved record and the traced events.
class Screens : public ::testing::Test {
 protected:
  void SetUp() override { game.enter(); }

  vimbrel::Game& g() { return game.game(); }
  engine::Engine& e() { return game.engine(); }
  std::string current() { return e().scenes().currentName(); }
  // The change happens at the end of the frame, so one frame is enough. A failed assertion leaves
  // this helper only, not the test that called it.
  void go(const std::string& scene) {
    e().scenes().gotoScene(scene);
    game.frames(1);
    ASSERT_EQ(current(), scene);
  }
  // Gives the phase a frame of its own, so a test can look at the screen between press, move and
  // release.
  void finger(TouchPhase phase, float x, float y) {
    e().input().push(phase, x, y);
    game.frames(1);
  }
  /// A touch that begins and ends at x, y within one frame.
  void touch(float x, float y) {
    e().input().push(TouchPhase::Began, x, y);
    e().input().push(TouchPhase::Ended, x, y);
    game.frames(1);
  }
  // Turns a time into frames at 60 a second, rounded to the nearest: 250 ms are 15 frames, 550 ms
  // are 33.
  void runMs(double ms) { game.frames(static_cast<int>(std::lround(ms * 60 / 1000))); }
  // Tests change the record in memory; this puts the change in the preference store too, where
  // stored() reads it.
  void save() { g().saveTheTable(); }

  // Looks in the current scene's group only, and gives an empty list when there is none. The
  // pointers belong to the scene's tree, so they must not be used once the scene has changed or
  // the object is gone.
  std::vector<DisplayObject*> objects(const std::function<bool(DisplayObject&)>& keep) {
    std::vector<DisplayObject*> out;
    if (engine::Group* scene = e().scenes().currentGroup()) collect(*scene, keep, out);
    return out;
  }
  std::vector<DisplayObject*> images(const std::string& path) {
    return objects([&path](DisplayObject& o) {
      return o.kind() == DisplayObject::Kind::Image && static_cast<engine::Image&>(o).path() == path;
    });
  }
  // Expects exactly one match. With none it records a failure and gives null; with several it
  // records a failure and gives the first.
  DisplayObject* image(const std::string& path) {
    auto found = images(path);
    EXPECT_EQ(found.size(), 1u) << path;
    return found.empty() ? nullptr : found[0];
  }
  std::vector<engine::Text*> texts(const std::string& text) {
    std::vector<engine::Text*> out;
    for (auto* o : objects([&text](DisplayObject& d) {
           return d.kind() == DisplayObject::Kind::Text && static_cast<engine::Text&>(d).text() == text;
         })) {
      out.push_back(static_cast<engine::Text*>(o));
    }
    return out;
  }
  /// The analytics events sent so far, in order.
  Names analytics() {
    Names out;
    for (const auto& ev : game.events("analytics")) out.push_back(ev["event"]);
    return out;
  }
  /// The events sent after the first `since` of them.
  Names analyticsSince(std::size_t since) {
    Names all = analytics();
    // Limiting the start to the size of the list keeps the iterator within it when `since` is too
    // large.
    return Names(all.begin() + static_cast<long>(std::min(since, all.size())), all.end());
  }
  std::size_t count(const Names& names, const std::string& name) {
    return static_cast<std::size_t>(std::count(names.begin(), names.end(), name));
  }
  // Reads the record from the store again, independently of the one the game holds in memory. The
  // result is dereferenced at once, so a record must already be stored.
  vimbrel::SaveTable stored() { return *vimbrel::loadSaveTable(e().preferences(), e().trace()); }

  HeadlessGame game;
};

// ---------------------------------------------------------------- main menu

TEST_F(Screens, MainMenuButtonsSendTheirEventWhenTouchedAndChangeSceneWhenReleased) {
  struct Case {
    float x, y;
    std::string event, scene;
  };
  const std::vector<Case> cases = {
      {100, 165, "Game Settings Pressed", "settings"},
      {240, 165, "Play Pressed", "stageSelect"},
      {380, 165, "Shop Pressed(Menu)", "shop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    go("mainMenu");
    const std::size_t before = analytics().size();
    // Press and release are sent in separate frames to tell their effects apart: the event goes
    // out on the press, while the scene waits for the release.
    finger(TouchPhase::Began, c.x, c.y);
    EXPECT_EQ(analyticsSince(before), Names{c.event});
    EXPECT_EQ(current(), "mainMenu");
    finger(TouchPhase::Ended, c.x, c.y);
    EXPECT_EQ(current(), c.scene);
  }
}

TEST_F(Screens, TouchThatLeavesThePlayButtonBeforeItEndsStaysOnTheMainMenu) {
  go("mainMenu");
  finger(TouchPhase::Began, 240, 165);
  finger(TouchPhase::Moved, 240, 300);
  finger(TouchPhase::Ended, 240, 300);
  game.frames(1);
  EXPECT_EQ(current(), "mainMenu");
  // The event was sent on the press, so sliding off cancels the scene change but not the event.
  EXPECT_EQ(count(analytics(), "Play Pressed"), 1u);
}

TEST_F(Screens, MainMenuPlaysTheSoundtrackOnlyWithSoundOnAndAnnouncesEveryEntry) {
  go("mainMenu");  // a fresh record: sound off
  EXPECT_FALSE(e().audio().isPlaying(1));
  go("stageSelect");
  // The flag reads the other way round from its name: false means that the sound is on.
  g().saveTable.sound.boolean = false;
  save();
  go("mainMenu");
  EXPECT_TRUE(e().audio().isPlaying(1));
  // Counts the two entries into the main menu; the stage select in between sends an event of its
  // own.
  EXPECT_EQ(count(analytics(), "Accessed Main Menu"), 2u);
  // Built in order: background, frame overlay, title, five men, three buttons.
  EXPECT_EQ(images("assets/mainMenu/man-complete.png").size(), 5u);
  ASSERT_EQ(texts("VIMBREL").size(), 1u);  // one title, its outline drawn by the font library
  EXPECT_GT(texts("VIMBREL")[0]->outlineWidth(), 0);
}

// ---------------------------------------------------------------- controls

TEST_F(Screens, ControlsShowThePressWhileTheFingerIsOnThemAndActWithTheButtonCue) {
  struct Case {
    std::string scene, image;
    float x, y;
    std::string leadsTo;
    bool inStrip = false;  // a finger that moves hands the touch to the strip for good
  };
  const std::vector<Case> cases = {
      {"mainMenu", "assets/mainMenu/playButton.png", 240, 165, "stageSelect"},
      {"stages.stage1", "assets/stages/level-unlocked.png", 90, 120, "stages.level1"},
      {"stageSelect", "assets/stageSelect/stageButton.png", 138, 210, "stages.stage1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    go(c.scene);
    DisplayObject* button = nullptr;
    // Many buttons can share one picture, so the one under the touch point is picked. If several
    // were hit, the last, drawn on top, would be kept.
    for (DisplayObject* o : images(c.image)) {
      if (o->hitTest({c.x, c.y})) button = o;
    }
    ASSERT_NE(button, nullptr);
    // The look before the press is the yardstick: a pressed control is both smaller and darker,
    // and has to return to exactly these values.
    const float scale = button->xScale(), red = button->fill().r;
    auto pressed = [&] { return button->xScale() < scale && button->fill().r < red; };
    auto asBefore = [&] { return button->xScale() == scale && button->fill().r == red; };

    finger(TouchPhase::Began, c.x, c.y);
    EXPECT_TRUE(pressed());
    // Moves 80 units down, which takes the finger off each of these controls.
    finger(TouchPhase::Moved, c.x, c.y + 80);
    EXPECT_TRUE(asBefore()) << "the finger slid off";
    finger(TouchPhase::Moved, c.x, c.y);
    // An ordinary control shows the press again when the finger returns. A stage button does not,
    // because the strip took the touch over at the first move.
    EXPECT_EQ(pressed(), !c.inStrip) << "and back on";
    finger(TouchPhase::Moved, c.x, c.y + 80);
    finger(TouchPhase::Ended, c.x, c.y + 80);
    EXPECT_TRUE(asBefore());
    EXPECT_EQ(current(), c.scene) << "a touch that ends off the control does nothing";

    // Remembers how many sounds were traced before, so the search below cannot find the cue of an
    // earlier round.
    const std::size_t cues = game.events("sound").size();
    touch(c.x, c.y);
    game.frames(1);
    EXPECT_EQ(current(), c.leadsTo);
    bool cue = false;
    const auto sounds = game.events("sound");
    for (std::size_t i = cues; i < sounds.size(); ++i) cue |= sounds[i].value("file", "") == "sounds/startgame.mp3";
    EXPECT_TRUE(cue) << "the button cue";
  }
}

TEST_F(Screens, ALockedLevelShakesWhenTouchedAndComesBackToItsPlace) {
  go("stages.stage1");
  DisplayObject* locked = nullptr;
  for (DisplayObject* o : images("assets/stages/level-locked.png")) {
    // Level 3 stands in the third column of the first row, 90 + 60 * 2 = 210.
    if (o->x() == 210 && o->y() == 120) locked = o;
  }
  ASSERT_NE(locked, nullptr);
  touch(210, 120);
  float farthest = 0;
  // Follows the button for half a second and keeps its largest distance from its place, since a
  // single look could fall on a moment when it passes the middle.
  for (int frame = 0; frame < 30; ++frame) {
    farthest = std::max(farthest, std::abs(locked->x() - 210));
    game.frames(1);
  }
  EXPECT_GE(farthest, 3.0f);
  // Compared exactly: a small leftover shift would add up over repeated touches.
  EXPECT_EQ(locked->x(), 210);
  EXPECT_EQ(current(), "stages.stage1");
}

// ------------------------------------------------------------- stage select

TEST_F(Screens, StageSelectShowsEachStageWithItsCounter) {
  go("stageSelect");
  // A fresh record counts one open level in each of the four stages.
  EXPECT_EQ(texts("1/18").size(), 4u);
  for (int stage = 1; stage <= 4; ++stage) EXPECT_EQ(texts("STAGE " + std::to_string(stage)).size(), 1u);

  g().saveTable.stageUnlocked(3) = 7;
  save();
  // The screen is entered again because its counters are taken from the record while it is built.
  go("stageSelect");
  EXPECT_EQ(texts("1/18").size(), 3u);
  ASSERT_EQ(texts("7/18").size(), 1u);
  EXPECT_FLOAT_EQ(texts("7/18")[0]->x(), 580);  // under the third button, in the strip's frame
  // Each stage's button shows a picture of its own.
  for (const char* picture : {"assets/stageSelect/stageButton.png", "assets/stageSelect/stageButton2.png",
                              "assets/stageSelect/stageButton3.png", "assets/stageSelect/stageButton4.png"}) {
    EXPECT_EQ(images(picture).size(), 1u) << picture;
  }
}

TEST_F(Screens, StageButtonOpensOnATapAndScrollsTheStripOnceMovedMoreThanFiveUnits) {
  struct Case {
    float dx, dy;
    bool opens;
  };
  // The limit holds for each axis alone: (-5, 5) is about 7 units away in a straight line and
  // still opens the stage, while 6 along one axis scrolls. Both directions and both axes are
  // tried.
  const std::vector<Case> cases = {{0, 0, true}, {5, 0, true}, {-5, 5, true}, {6, 0, false},
                                   {-6, 0, false}, {0, 6, false}};
  // The button stands at 350 within the strip, which itself begins 18 units from the screen's
  // edge. The third one follows 230 further on, at 580.
  constexpr float kX = 18 + 350, kY = 210;  // the second stage's button
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "moved " << c.dx << ", " << c.dy);
    go("stageSelect");
    // The button's parent is the group that scrolls, so its x shows how far the strip has moved.
    DisplayObject* content = images("assets/stageSelect/stageButton.png")[0]->parent();
    finger(TouchPhase::Began, kX, kY);
    finger(TouchPhase::Moved, kX + c.dx, kY + c.dy);
    // Handed over, the strip follows the finger sideways; pulled before its
    // start it gives less than the finger moved.
    if (c.opens || c.dx == 0) {
      // Covers two situations: the touch still belongs to the button, or it was handed over but
      // moved straight down, which the strip does not follow.
      EXPECT_FLOAT_EQ(content->x(), 0);
    } else if (c.dx < 0) {
      // Moving left goes further into the strip, so it follows the finger one to one.
      EXPECT_FLOAT_EQ(content->x(), c.dx);
    } else {
      // Moving right pulls the strip beyond its start, where it gives way by less than the
      // finger's 6 units.
      EXPECT_GT(content->x(), 0);
      EXPECT_LT(content->x(), c.dx);
    }
    finger(TouchPhase::Ended, kX + c.dx, kY + c.dy);
    game.frames(1);
    EXPECT_EQ(current(), c.opens ? "stages.stage2" : "stageSelect");
  }
}

TEST_F(Screens, FirstStageGridOfTheRunAnnouncesTheStageSelectOnceMore) {
  go("stageSelect");
  const std::size_t before = analytics().size();
  go("stages.stage1");
  go("stages.stage3");
  go("stageSelect");
  go("stages.stage2");
  // One event comes from the first grid opened and one from going back to the stage select. The
  // grids of stages 3 and 2 come later in the run and add none.
  EXPECT_EQ(analyticsSince(before), (Names{"Accessed Stage Select", "Accessed Stage Select"}));
}

// -------------------------------------------------------------- level grids

TEST_F(Screens, FreshRecordOpensLevelsOneAndTwoOfStageOneAndTheFirstOfStageTwo) {
  struct Case {
    int stage;
    Names open;
  };
  const std::vector<Case> cases = {{1, {"1", "2"}}, {2, {"1"}}, {3, {}}, {4, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stage);
    go("stages.stage" + std::to_string(c.stage));
    EXPECT_EQ(texts("STAGE " + std::to_string(c.stage)).size(), 1u);
    auto unlocked = images("assets/stages/level-unlocked.png");
    EXPECT_EQ(unlocked.size(), c.open.size());
    // A grid has 18 buttons, each showing exactly one of the two pictures.
    EXPECT_EQ(images("assets/stages/level-locked.png").size(), 18 - c.open.size());
    for (std::size_t i = 0; i < c.open.size(); ++i) {
      auto number = texts(c.open[i]);
      ASSERT_EQ(number.size(), 1u);
      // The pictures come in tree order, so the first unlocked one belongs to the lowest open
      // level and its number has to stand over it.
      EXPECT_FLOAT_EQ(number[0]->x(), unlocked[i]->x());
      EXPECT_FLOAT_EQ(number[0]->y(), unlocked[i]->y() + 10);
    }
    // Each open level asks for one man; stage 4 would not tell.
    const std::size_t expectedIcons = c.stage == 4 ? 0 : c.open.size();
    EXPECT_EQ(images("assets/stages/man-uncomplete.png").size(), expectedIcons);
    EXPECT_TRUE(images("assets/stages/man-complete.png").empty());
  }
}

TEST_F(Screens, LevelButtonsShowMenStillToForecastAndMenForecastCorrectly) {
  struct Case {
    int level, toSelect, correct;
    int still, done;  // icons of each kind under the button
  };
  // The men still to forecast are those asked for less those forecast correctly, and never below
  // zero: 3 - 1 leaves two, 3 - 4 leaves none. Men forecast correctly are all shown, even the
  // fourth of three.
  const std::vector<Case> cases = {
      {13, 3, 0, 3, 0},  // never completed
      {14, 3, 3, 0, 3},  // completed with three men
      {15, 3, 1, 2, 1},  // the forecast-correctly icon lies over the first slot
      {17, 3, 4, 0, 4},  // more men than asked for
  };
  for (const Case& c : cases) {
    auto& entry = g().saveTable.level(c.level);
    entry.unlocked = true;
    entry.toSelect = c.toSelect;
    entry.correctSelected = c.correct;
  }
  // Levels 1 and 2 are open as well, so the test cannot simply count icons; it picks them by their
  // place under a button.
  save();
  go("stages.stage1");
  const auto still = images("assets/stages/man-uncomplete.png");
  const auto done = images("assets/stages/man-complete.png");
  auto scene = objects([](DisplayObject&) { return true; });
  // The place in the collected list follows the drawing order, so a larger value means drawn later
  // and lying on top.
  auto drawnAt = [&scene](DisplayObject* o) { return std::find(scene.begin(), scene.end(), o) - scene.begin(); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    // Six buttons to a row, 60 units apart, with 13 to 18 in the third row at y 280. Level 15
    // gives 14 % 6 = 2, so x is 90 + 120 = 210.
    const float x = 90 + 60.0f * static_cast<float>((c.level - 1) % 6), y = 280;
    auto under = [x, y](const std::vector<DisplayObject*>& icons) {
      std::vector<DisplayObject*> out;
      for (auto* icon : icons) {
        // The icons of a button run from x - 25 to x + 5 at most here, and those of the next one
        // begin at x + 35, so a limit of 30 keeps neighbours apart.
        if (std::abs(icon->x() - x) < kGridHalfSpan && icon->y() == y + 38) out.push_back(icon);
      }
      return out;
    };
    const auto s = under(still), d = under(done);
    ASSERT_EQ(static_cast<int>(s.size()), c.still);
    ASSERT_EQ(static_cast<int>(d.size()), c.done);
    // Both kinds fill their slots from the left, starting at the same place. For level 15 the men
    // still to forecast stand at x - 25 and x - 15 and the finished one at x - 25, where it has to
    // cover the first.
    for (std::size_t i = 0; i < s.size(); ++i) EXPECT_FLOAT_EQ(s[i]->x(), x - 25 + 10.0f * static_cast<float>(i));
    for (std::size_t i = 0; i < d.size(); ++i) {
      EXPECT_FLOAT_EQ(d[i]->x(), x - 25 + 10.0f * static_cast<float>(i));
      if (i < s.size()) {
        EXPECT_GT(drawnAt(d[i]), drawnAt(s[i]));
      }
    }
  }
}

TEST_F(Screens, StageFourGridShowsNumbersAndOnlyMenForecastCorrectly) {
  g().saveTable.level(55).unlocked = true;  // asks for four men
  g().saveTable.level(56).unlocked = true;
  g().saveTable.level(56).correctSelected = 2;
  save();
  go("stages.stage4");
  EXPECT_EQ(texts("1").size(), 1u);
  EXPECT_EQ(texts("2").size(), 1u);
  // Level 55 is open and asks for four men, yet no icon may give that away. The two finished ones
  // below belong to level 56.
  EXPECT_TRUE(images("assets/stages/man-uncomplete.png").empty());
  EXPECT_EQ(images("assets/stages/man-complete.png").size(), 2u);
}

TEST_F(Screens, LevelButtonEntersItsLevelOrTheTutorial) {
  struct Case {
    int stage;
    float x, y;  // the button's centre
    bool tipsOn;
    std::string scene;
    Names events;
  };
  // The touch point decides the level: in stage 3, x 270 is the fourth column, so 36 + 4 = 40; in
  // stage 4, (390, 280) is the sixth column of the third row, so 54 + 18 = 72. Of the buttons
  // tried, level 1 alone leads to the tutorial, and entering that sends no level event.
  const std::vector<Case> cases = {
      {1, 90, 120, false, "stages.level1", {"Accessed Level1"}},
      {1, 90, 120, true, "tips", {}},
      {1, 150, 120, true, "stages.level2", {"Accessed Level2"}},
      {2, 90, 120, true, "stages.level19", {"Accessed Level19"}},
      {3, 270, 120, false, "stages.level40", {"Accessed Level40"}},
      {4, 390, 280, false, "stages.level72", {"Accessed Level72"}},
  };
  g().saveTable.level(40).unlocked = true;
  g().saveTable.level(72).unlocked = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    g().saveTable.tips.boolean = !c.tipsOn;  // true means the tutorial is off
    save();
    go("stages.stage" + std::to_string(c.stage));
    // Counted once the grid is open, because the first grid of a run sends an event itself.
    const std::size_t before = analytics().size();
    touch(c.x, c.y);
    game.frames(1);
    EXPECT_EQ(current(), c.scene);
    EXPECT_EQ(analyticsSince(before), c.events);
  }
}

TEST_F(Screens, LockedLevelButtonDoesNothing) {
  go("stages.stage1");
  const std::size_t before = analytics().size();
  touch(210, 120);  // level 3
  game.frames(1);
  EXPECT_EQ(current(), "stages.stage1");
  EXPECT_EQ(analyticsSince(before), Names{});
}

// ----------------------------------------------------------------- settings

class SettingsScreen : public Screens {
 protected:
  // The knob is 40 wide on a track of 100, centred at 290. At either end its centre stands 27
  // units from the middle, which leaves 3 units of track beside it.
  static constexpr float kTrackX = 290, kSoundY = 150, kTipsY = 200, kAdsY = 250;
  // The knob's centre at either end of the track.
  static constexpr float kKnobOn = 317, kKnobOff = 263;

  // The rectangles carry no names, so the knob is recognised by its size and row. It is looked up
  // anew for each check, as the screen may have been built again.
  DisplayObject* knob(float y) {
    auto found = objects([y](DisplayObject& o) {
      return o.kind() == DisplayObject::Kind::Rect && o.width() == 40 && o.height() == 20 && o.y() == y;
    });
    EXPECT_EQ(found.size(), 1u);
    return found.empty() ? nullptr : found[0];
  }
  // Takes only the four words a switch can show, so another text at the same height is not
  // mistaken for the state.
  engine::Text* stateText(float y) {
    auto found = objects([y](DisplayObject& o) {
      if (o.kind() != DisplayObject::Kind::Text || o.y() != y) return false;
      const std::string& t = static_cast<engine::Text&>(o).text();
      return t == "On" || t == "Off" || t == "Remove" || t == "Purchased";
    });
    EXPECT_EQ(found.size(), 1u);
    return found.empty() ? nullptr : static_cast<engine::Text*>(found[0]);
  }
};

TEST_F(SettingsScreen, FreshRecordShowsBothSwitchesOffAndOffersToRemoveAdvertisements) {
  go("settings");
  for (float y : {kSoundY, kTipsY}) {
    EXPECT_FLOAT_EQ(knob(y)->x(), kKnobOff);
    EXPECT_EQ(stateText(y)->text(), "Off");
    // The word stands on the half of the track the knob leaves free: the knob is at 263, so "Off"
    // is at 320. With the knob at 317, "On" is at 260.
    EXPECT_FLOAT_EQ(stateText(y)->x(), 320);
  }
  EXPECT_EQ(stateText(kAdsY)->text(), "Remove");
  EXPECT_FLOAT_EQ(stateText(kAdsY)->x(), kTrackX);
  EXPECT_EQ(texts("SETTINGS").size(), 1u);
  EXPECT_EQ(count(analytics(), "Accessed Settings"), 1u);
}

TEST_F(SettingsScreen, SwitchChangesTheSavedSettingOnlyWhenItsSlideEnds) {
  struct Case {
    float y;
    bool wasOff;  // the saved flag before the touch (true means off)
    std::string event;
  };
  const std::vector<Case> cases = {
      {kSoundY, true, "Sounds Turned On"},
      {kSoundY, false, "Sounds Turned Off"},
      {kTipsY, true, "Tips Turned On"},
      {kTipsY, false, "Tips Turned Off"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    const bool sound = c.y == kSoundY;
    // Returns a reference to the same flag in whichever record it is given, so one expression sets
    // it in memory and checks it in the stored copy.
    auto flag = [&](vimbrel::SaveTable& t) -> bool& { return sound ? t.sound.boolean : t.tips.boolean; };
    flag(g().saveTable) = c.wasOff;
    save();
    go("settings");
    const std::size_t before = analytics().size();
    touch(kTrackX, c.y);
    // Stops about halfway through the slide, when neither the record in memory, nor the stored
    // one, nor the events may have changed.
    runMs(250);
    EXPECT_EQ(flag(g().saveTable), c.wasOff);
    // Kept in a variable because `flag` needs a record it can refer to, not a temporary.
    auto storedNow = stored();
    EXPECT_EQ(flag(storedNow), c.wasOff);
    EXPECT_EQ(analyticsSince(before), Names{});
    const float k = knob(c.y)->x();
    EXPECT_TRUE(k > std::min(kKnobOn, kKnobOff) && k < std::max(kKnobOn, kKnobOff)) << k;

    // Brings the time to about 550 ms after the touch, by which the slide has ended and the flag
    // has been turned over.
    runMs(300);
    EXPECT_EQ(flag(g().saveTable), !c.wasOff);
    storedNow = stored();
    EXPECT_EQ(flag(storedNow), !c.wasOff);
    EXPECT_EQ(analyticsSince(before), Names{c.event});
    EXPECT_FLOAT_EQ(knob(c.y)->x(), c.wasOff ? kKnobOn : kKnobOff);
    EXPECT_EQ(stateText(c.y)->text(), c.wasOff ? "On" : "Off");
    EXPECT_FLOAT_EQ(stateText(c.y)->x(), c.wasOff ? 260 : 320);
    // The tips switch has no effect on the volume, so this is checked for the sound rows alone.
    if (sound) {
      EXPECT_FLOAT_EQ(e().audio().masterVolume(), c.wasOff ? 1 : 0);
    }

    // Built again, the screen shows the saved position.
    go("stageSelect");
    go("settings");
    EXPECT_FLOAT_EQ(knob(c.y)->x(), c.wasOff ? kKnobOn : kKnobOff);
    EXPECT_EQ(stateText(c.y)->text(), c.wasOff ? "On" : "Off");
  }
}

TEST_F(SettingsScreen, SecondTouchDuringASlideRepeatsTheSameSlideAndDoesNotSwitchBack) {
  go("settings");  // sound off
  touch(kTrackX, kSoundY);
  runMs(200);
  touch(kTrackX, kSoundY);  // still off when read: the same slide again
  // By now about 550 ms have passed since the first touch and 350 since the second, so the first
  // slide has ended and the second is still running. That is why one event is expected here and
  // two after the next wait.
  runMs(350);
  EXPECT_FALSE(g().saveTable.sound.boolean);
  EXPECT_EQ(count(analytics(), "Sounds Turned On"), 1u);
  runMs(300);
  // The direction was taken from the saved flag at the second touch, which was still "off", so
  // finishing the second slide turns the sound on again and not off.
  EXPECT_FALSE(g().saveTable.sound.boolean);
  EXPECT_FLOAT_EQ(knob(kSoundY)->x(), kKnobOn);
  EXPECT_EQ(count(analytics(), "Sounds Turned On"), 2u);  // one for each slide
  EXPECT_EQ(count(analytics(), "Sounds Turned Off"), 0u);
}

TEST_F(SettingsScreen, LeavingDuringASlideKeepsTheOldSetting) {
  go("settings");
  touch(kTrackX, kTipsY);
  runMs(200);
  // The change is saved when the slide completes. Leaving the scene cancels the slide, so that
  // moment never comes, however long the wait.
  go("stageSelect");
  runMs(500);
  EXPECT_TRUE(g().saveTable.tips.boolean);
  EXPECT_EQ(count(analytics(), "Tips Turned On"), 0u);
}

TEST_F(SettingsScreen, RemovedAdvertisementsReadPurchasedAndTheRowTakesNoTouch) {
  // As with the other switches the flag may seem inverted: false means that advertisements have
  // been removed.
  g().saveTable.ads.boolean = false;
  save();
  go("settings");
  EXPECT_EQ(stateText(kAdsY)->text(), "Purchased");
  auto track = objects([](DisplayObject& o) {
    return o.kind() == DisplayObject::Kind::Rect && o.width() == 100 && o.y() == kAdsY;
  });
  ASSERT_EQ(track.size(), 1u);
  EXPECT_FALSE(track[0]->hasTouchListeners());
  // The row is set up while the screen is built, so the screen has to be left and entered again to
  // show the changed flag.
  go("stageSelect");
  g().saveTable.ads.boolean = true;
  save();
  go("settings");
  track = objects([](DisplayObject& o) {
    return o.kind() == DisplayObject::Kind::Rect && o.width() == 100 && o.y() == kAdsY;
  });
  ASSERT_EQ(track.size(), 1u);
  EXPECT_TRUE(track[0]->hasTouchListeners());
}

// Makes its own game because this one needs options that name a platform, which the shared fixture
// does not pass.
TEST(SettingsAds, RowAsksTheStoreToRemoveAdvertisements) {
  HeadlessGame game(engine::Options{.platform = engine::Platform::Ios});
  game.enter();
  game.engine().scenes().gotoScene("settings");
  game.frames(1);
  game.engine().input().push(TouchPhase::Began, 290, 250);
  game.engine().input().push(TouchPhase::Ended, 290, 250);
  game.frames(1);
  std::vector<std::string> asked;
  // The trace may hold requests to other services, so only purchase requests to the store are
  // gathered. The comparison then also fails if the touch asked twice.
  for (const auto& ev : game.events("service")) {
    if (ev.value("service", "") == "store" && ev.value("request", "") == "purchase") {
      asked.push_back(ev.value("productIdentifier", ""));
    }
  }
  EXPECT_EQ(asked, Names{"com.qorta.vimbrel.removeads"});
}

TEST_F(SettingsScreen, PauseMenuShowsTheSoundIconSavedOnTheSettingsScreen) {
  go("settings");
  touch(kTrackX, kSoundY);  // sound on
  runMs(600);
  go("stages.level1");
  // The menu on the level reads the same saved flag that the settings switch changed, so the icon
  // has to follow without another touch.
  touch(5, 180);  // the pause control
  EXPECT_TRUE(image("assets/sideMenu/soundOn.png")->isVisible());
  EXPECT_FALSE(image("assets/sideMenu/soundOff.png")->isVisible());
}

// --------------------------------------------------------------------- tips

class TipsTutorial : public Screens {
 protected:
  void SetUp() override {
    Screens::SetUp();
    // False turns the tutorial on; in a fresh record it is off.
    g().saveTable.tips.boolean = false;
    save();
  }
  /// Enters the tutorial, waits out the guard and passes `steps` steps.
  void enterAndPass(int steps) {
    go("tips");
    // Waits past the first 100 ms, during which the tutorial ignores touches.
    runMs(150);
    for (int i = 0; i < steps; ++i) {
      touch(100, 100);
      // The moves of a step take about half a second. A touch that comes sooner would be ignored,
      // and the count of steps would be wrong.
      runMs(550);
    }
  }
};

TEST_F(TipsTutorial, EnteringEarnsTheTutorialFlag) {
  go("tips");
  EXPECT_TRUE(g().saveTable.achievement("tutorial"));
  EXPECT_TRUE(stored().achievement("tutorial"));
  EXPECT_EQ(texts("- Amount of people selectable in the level").size(), 1u);
}

TEST_F(TipsTutorial, TouchWithinTheFirstHundredMillisecondsDoesNothing) {
  go("tips");
  touch(100, 100);
  runMs(600);
  // Still in the middle after 600 ms, so the early touch was dropped and not merely held back
  // until the guard was over.
  EXPECT_FLOAT_EQ(image("assets/sideMenu/menuMan.png")->x(), 240);
  EXPECT_TRUE(images("assets/sideMenu/shop.png").empty());
  touch(100, 100);  // past the guard
  runMs(550);
  EXPECT_FLOAT_EQ(image("assets/sideMenu/menuMan.png")->x(), 48);
  EXPECT_FLOAT_EQ(image("assets/sideMenu/menuMan.png")->y(), 50);
  EXPECT_EQ(images("assets/sideMenu/shop.png").size(), 1u);
}

TEST_F(TipsTutorial, RapidTouchesAdvanceOneStepOnly) {
  go("tips");
  runMs(150);
  // Six touches in six frames, about 100 ms together, all fall within the first step's move. Only
  // the first may count.
  for (int i = 0; i < 6; ++i) touch(100 + 10.0f * static_cast<float>(i), 200);
  runMs(600);
  EXPECT_EQ(images("assets/sideMenu/shop.png").size(), 1u);
  EXPECT_TRUE(images("assets/startButton.png").empty());
  EXPECT_TRUE(texts("- Amount of people selectable in the level").empty());
  EXPECT_EQ(texts("- Click to purchase lives and hints").size(), 1u);
}

TEST_F(TipsTutorial, StepTwoShowsTheCurrentLives) {
  g().saveTable.lives.number = 3;
  save();
  enterAndPass(1);
  // The same text object is looked at again after the next step, which shows that it moves to its
  // place and is not made anew.
  auto lives = texts("3");
  ASSERT_EQ(lives.size(), 1u);
  EXPECT_FLOAT_EQ(lives[0]->y(), 188);
  touch(100, 100);
  runMs(550);
  EXPECT_FLOAT_EQ(lives[0]->y(), 60);
  EXPECT_FLOAT_EQ(image("assets/sideMenu/shop.png")->y(), 48);
  EXPECT_FLOAT_EQ(image("assets/sideMenu/menuHeart.png")->y(), 38);
}

TEST_F(TipsTutorial, FifthTouchSendsEveryControlToItsPlaceAndLevelOneFollows) {
  // Four touches bring up the last step; the one below is the fifth.
  enterAndPass(4);
  EXPECT_FLOAT_EQ(image("assets/startButton.png")->x(), 420);
  EXPECT_FLOAT_EQ(image("assets/startButton.png")->y(), 47);
  EXPECT_FLOAT_EQ(image("assets/sideMenu/open.png")->x(), 9);
  EXPECT_EQ(texts("- Hold to show hint").size(), 1u);
  EXPECT_EQ(current(), "tips");

  const std::size_t before = analytics().size();
  const double touchedAt = e().clock().nowMs();
  touch(100, 100);
  float manY = 0;  // where the stick man stood a frame before his move ended
  // The time limit ends the loop if the scene never changes, so the test fails instead of hanging.
  while (current() == "tips" && e().clock().nowMs() < touchedAt + 1000) {
    // Read in each frame because the man disappears together with the scene. The last value kept
    // is from just before his move ended, hence the tolerance of half a unit.
    if (DisplayObject* man = image("assets/stickMan.png")) manY = man->y();
    game.frames(1);
  }
  EXPECT_NEAR(manY, 278, 0.5);
  EXPECT_EQ(current(), "stages.level1");
  // The change follows the half-second move; two frames are allowed for the touch to be handled
  // and for the scene to change.
  EXPECT_NEAR(e().clock().nowMs() - touchedAt, 500, 2 * engine::kFrameMs);
  // A level reached through the tutorial sends no entry event, unlike one opened from its button
  // in the grid.
  EXPECT_EQ(analyticsSince(before), Names{});  // no "Accessed Level"
}

// ---------------------------------------------------------------- side menu

class SideMenu : public Screens {
 protected:
  // The four buttons stand in one column, 62 units apart.
  static constexpr float kColumnX = 48, kHomeY = 87, kShopY = 149, kBackY = 211, kSoundY = 273;
  // The same spot at the left edge opens the menu and closes it, so calling this twice restores
  // the screen.
  void toggle() { touch(5, 180); }
};

TEST_F(SideMenu, BackButtonLeadsToTheScreensBackSceneHomeAndShopToTheirs) {
  struct Case {
    std::string screen, back;
  };
  const std::vector<Case> cases = {{"stageSelect", "mainMenu"},
                                   {"stages.stage2", "stageSelect"},
                                   {"settings", "stageSelect"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    go(c.screen);
    toggle();
    // The button exists while the menu is open, so the handle is checked before its place is read.
    ASSERT_TRUE(g().backButton);
    EXPECT_FLOAT_EQ(g().backButton->y(), kBackY);
    touch(kColumnX, kBackY);
    game.frames(1);
    EXPECT_EQ(current(), c.back);
  }
  go("stages.stage4");
  toggle();
  touch(kColumnX, kHomeY);
  game.frames(1);
  EXPECT_EQ(current(), "mainMenu");
  go("settings");
  toggle();
  touch(kColumnX, kShopY);
  game.frames(1);
  EXPECT_EQ(current(), "shop");
}

TEST_F(SideMenu, TouchAreaOpensAndClosesTheMenuAndItsArrowsShowWhich) {
  go("stages.stage1");
  engine::Group* menu = g().sideMenuGroup.get();
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->numChildren(), 0u);
  // The second round shows that closing leaves nothing behind: a leftover would make the count of
  // children grow.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    toggle();
    EXPECT_TRUE(g().addMenu.paused);
    EXPECT_EQ(g().sideMenuGroup.get(), menu);  // the same group, filled afresh
    EXPECT_EQ(menu->numChildren(), 7u);  // panel, four buttons, the second sound icon, dimmer
    // On top, but for the arrow that closes it.
    const auto& siblings = menu->parent()->children();
    ASSERT_GE(siblings.size(), 2u);
    // The last sibling is drawn on top. The closing arrow must stay above the menu, or the dimmer
    // would cover it.
    EXPECT_EQ(siblings[siblings.size() - 2].get(), menu);
    EXPECT_EQ(siblings.back().get(), g().addMenu.closeButton.get());
    EXPECT_FALSE(g().addMenu.openButton->isVisible());
    EXPECT_TRUE(g().addMenu.closeButton->isVisible());
    toggle();
    EXPECT_FALSE(g().addMenu.paused);
    EXPECT_EQ(menu->numChildren(), 0u);
    EXPECT_TRUE(g().addMenu.openButton->isVisible());
    EXPECT_FALSE(g().addMenu.closeButton->isVisible());
  }
}

TEST_F(SideMenu, SoundButtonSwitchesAtOnceAndThePauseMenuFollowsIt) {
  go("stageSelect");
  toggle();
  DisplayObject* off = image("assets/sideMenu/soundOff.png");
  DisplayObject* on = image("assets/sideMenu/soundOn.png");
  EXPECT_TRUE(off->isVisible());
  EXPECT_FALSE(on->isVisible());
  const std::size_t before = analytics().size();
  touch(kColumnX, kSoundY);
  // Saved within the frame of the touch, without the slide that the settings switch waits for.
  // False again means that the sound is on.
  EXPECT_FALSE(stored().sound.boolean);
  EXPECT_FLOAT_EQ(e().audio().masterVolume(), 1);
  EXPECT_TRUE(on->isVisible());
  EXPECT_FALSE(off->isVisible());
  touch(kColumnX, kSoundY);
  EXPECT_TRUE(stored().sound.boolean);
  EXPECT_FLOAT_EQ(e().audio().masterVolume(), 0);
  touch(kColumnX, kSoundY);
  // Three touches give three events in alternating order, so each touch worked from the state the
  // one before had left.
  EXPECT_EQ(analyticsSince(before), (Names{"Sounds Turned On", "Sounds Turned Off", "Sounds Turned On"}));

  // Leaving through the menu keeps `paused` until a level is built.
  touch(kColumnX, kHomeY);
  game.frames(1);
  // Going to another scene this way does not close the menu, so the flag is still set on the main
  // menu. Building a level has to clear it, or the level would start paused.
  EXPECT_TRUE(g().addMenu.paused);
  go("stages.level1");
  EXPECT_FALSE(g().addMenu.paused);
  toggle();
  EXPECT_TRUE(image("assets/sideMenu/soundOn.png")->isVisible());
  EXPECT_FALSE(image("assets/sideMenu/soundOff.png")->isVisible());
}

TEST_F(SideMenu, SceneChangingButtonsRemoveTheScreensFrameListenerFirst) {
  go("stageSelect");
  int ticks = 0;
  // Run-wide on purpose: only the menu's button can take it away.
  const engine::ListenerId listener = e().frameListeners().add([&ticks] { ++ticks; }, engine::Lifetime::Run);
  // The listener is handed to the menu, whose scene-changing buttons have to remove it; a change
  // of scene alone would leave it running.
  vimbrel::menuSideMenu(g(), *e().scenes().currentGroup(), "mainMenu", listener);
  toggle();
  touch(kColumnX, kShopY);
  // Gives the scene change time to finish. From here on the count must stand still.
  game.frames(3);
  const int afterPress = ticks;
  game.frames(3);
  EXPECT_EQ(ticks, afterPress);
  // Shows that the listener ran at all; otherwise an unchanged count would prove nothing.
  EXPECT_GT(afterPress, 0);
}

}  // namespace
