// The controls over a level (the pause control and its menu, the men
// counters) and the end-of-level menu with its buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "engine/alert/alert.h"
#include "engine/audio/audio.h"
#include "level_play.h"
#include "play/add_menu.h"
#include "play/level_attempt.h"

using level_play::ballAbove;
using level_play::BallAt;
using level_play::designRecord;
using level_play::ManAt;

namespace {

// Plays levels as a player does, by touches where the images stand, and reads the result from the
// logged events, the stored record and the images on screen. The levels keep their numbers and
// rules, but their design is replaced by rows of men with a ball over each.
class LevelMenus : public level_play::LevelPlay {
 protected:
  /// `count` men in a row, each struck a little after the one before; with
  /// `decoy` one more man, never chosen, struck before all of them.
  static nlohmann::json menInTurn(int count, bool decoy) {
    std::vector<ManAt> men;
    std::vector<BallAt> balls;
    for (int i = 0; i < count; ++i) {
      // For a count of 2 the men stand at x 50 and 120, with their balls 20 and 45 above them. The
      // growing distance is what makes them fall in turn, so touching the men from the first to
      // the last gives the right order.
      men.push_back({50 + 70.0 * i});
      balls.push_back(ballAbove(men.back(), 20 + 25.0 * i));
    }
    // The decoy is added last, so the other men keep their places 0 to count - 1 for touchMan. Its
    // ball is only 5 above it and strikes before the rest, which makes the choice wrong and the
    // level fail.
    if (decoy) {
      men.push_back({50 + 70.0 * count});
      balls.push_back(ballAbove(men.back(), 5));
    }
    return designRecord(men, balls);
  }
  /// Plays the level with its men chosen in turn, to the end-of-level menu.
  void playToTheEnd(int level, bool success) {
    // The number of men follows the level's own rule, so the same helper serves a level that asks
    // for one man and one that asks for more. A failure is brought about by the decoy alone; the
    // touches are the same either way.
    const int count = vimbrel::levelInfo(level).toSelect;
    build(level, menInTurn(count, !success));
    for (int i = 0; i < count; ++i) touchMan(static_cast<std::size_t>(i));
    pressStart();
    ASSERT_TRUE(game.game().started);
    // A test may play several levels in one game and the log keeps the earlier outcomes, so the
    // wait is for one more than there were.
    const std::size_t before = game.events("outcome").size();
    ASSERT_TRUE(runUntil([&] { return game.events("outcome").size() > before; }));
    ASSERT_EQ(outcomes().back(), success ? "COMPLETE" : "TRY AGAIN");
    game.frames(1);
  }
  // Uses the button's own coordinates as the place on screen, which fits as long as the groups
  // around it are not moved.
  void press(const engine::DisplayObject& button) { touch(button.x(), button.y()); }
  /// The one image of this path; the test stops when there is none or more.
  engine::DisplayObject& only(const std::string& imagePath) {
    const auto found = images(imagePath);
    // An ASSERT can only be used in a function that returns void, and this one returns a
    // reference. GoogleTest catches the exception and counts it as a failure of the running test.
    if (found.size() != 1) throw std::runtime_error(std::to_string(found.size()) + " images " + imagePath);
    return *found[0];
  }
  /// The images of this size: the end-of-level menu's men row has its own sizes.
  std::vector<engine::DisplayObject*> sized(const std::string& path, float w, float h, bool visibleOnly) {
    std::vector<engine::DisplayObject*> out;
    for (auto* o : images(path)) {
      // The sizes are compared exactly. That works because the ones asked for, such as 17.5 and
      // 47.25, are held by a float without rounding.
      if (o->width() == w && o->height() == h && (!visibleOnly || o->isVisible())) out.push_back(o);
    }
    return out;
  }
  std::vector<engine::DisplayObject*> yellowIcons() {
    return sized("assets/sideMenu/menuManClicked.png", 17.5f, 47.25f, true);
  }
  std::vector<engine::DisplayObject*> blackIcons() {
    return sized("assets/sideMenu/menuMan.png", 17.5f, 47.25f, true);
  }
  std::size_t analytics(const std::string& event) {
    std::size_t n = 0;
    // The comparison yields 0 or 1, so the sum is the number of events with this name over the
    // whole game and not since the last step.
    for (const auto& e : game.events("analytics")) n += e.value("event", "") == event;
    return n;
  }
};

const char* kNextLevel = "assets/in-gameMenu/nextLevelButton.png";
const char* kLocked = "assets/stages/level-locked.png";
const char* kRestart = "assets/in-gameMenu/restartButton.png";
const char* kShare = "assets/in-gameMenu/shareButton.png";
const char* kHome = "assets/in-gameMenu/homeButton.png";
const char* kStageSelect = "assets/in-gameMenu/stageSelectButton.png";

// --- The pause control and its menu -----------------------------------

TEST_F(LevelMenus, PauseMenuBlocksChoosingAndTheStartUntilItIsClosed) {
  build(7, menInTurn(2, false));
  openPauseMenu();
  EXPECT_TRUE(game.game().addMenu.paused);
  EXPECT_FALSE(game.game().addMenu.openButton.get()->isVisible());
  EXPECT_TRUE(game.game().addMenu.closeButton.get()->isVisible());
  touchMan(0);
  // numberInt counts the chosen men; with the menu open the touch on the man must leave it at 0.
  EXPECT_EQ(game.game().attempt->numberInt, 0);

  openPauseMenu();  // the same touch area closes it
  EXPECT_FALSE(game.game().addMenu.paused);
  EXPECT_EQ(game.game().addMenu.pauseGroup.get()->numChildren(), 0u);
  touchMan(0);
  ASSERT_EQ(game.game().attempt->numberInt, 1);

  // One man is chosen by now, so only the open menu can hold the start back. The same press works
  // once it is closed, which also shows that the start does not wait for the full number of men.
  openPauseMenu();
  pressStart();
  EXPECT_FALSE(game.game().started);
  EXPECT_FALSE(game.engine().physics().running());
  openPauseMenu();
  pressStart();
  EXPECT_TRUE(game.game().started);
  EXPECT_TRUE(game.engine().physics().running());
}

TEST_F(LevelMenus, PauseMenuOverARunningLevelStopsNothing) {
  build(7, menInTurn(2, false));
  touchMan(0);
  touchMan(1);
  pressStart();
  openPauseMenu();
  // The pause menu holds back the choosing and the start but does not stop the physics. A level
  // already running goes on beneath it to its outcome, and the end-of-level menu appears all the
  // same.
  EXPECT_TRUE(game.engine().physics().running());
  ASSERT_TRUE(runUntil([&] { return !game.events("outcome").empty(); }));
  EXPECT_EQ(outcomes(), std::vector<std::string>{"COMPLETE"});
  EXPECT_TRUE(game.game().addMenu.endMenuShowing);
}

TEST_F(LevelMenus, LeavingARunningLevelHomeLetsTheMusicBeHeardAgain) {
  build(7, menInTurn(2, false));
  touchMan(0);
  touchMan(1);
  pressStart();
  // Starting the level silences the music by holding channel 1 at 0. Leaving through the pause
  // menu skips the outcome, so this way out has to raise the limit again, or the main menu would
  // be silent.
  EXPECT_FLOAT_EQ(game.engine().audio().maxVolume(1), 0);
  openPauseMenu();
  pressPauseHome();
  game.frames(1);
  EXPECT_EQ(game.engine().scenes().currentName(), "mainMenu");
  EXPECT_FLOAT_EQ(game.engine().audio().maxVolume(1), 1);
}

TEST_F(LevelMenus, SoundButtonsSaveTheSwitchAndTellTheAnalytics) {
  // Both directions are played in one game. The stored flag is true while the sound is off, so
  // offBefore is at once the value saved here and the image expected in the menu.
  for (const bool offBefore : {false, true}) {
    SCOPED_TRACE(offBefore ? "sound off before" : "sound on before");
    // Changed on another screen: the level reads it from the stored record.
    game.game().saveTable.sound.boolean = offBefore;
    game.game().saveTheTable();
    build(1, menInTurn(1, false));
    openPauseMenu();
    const auto on = sized("assets/sideMenu/soundOn.png", 55, 48.5f, true);
    const auto off = sized("assets/sideMenu/soundOff.png", 55, 48.5f, true);
    // One image of the pair is seen at a time. The check has to stop the test, since the press
    // below takes the first element of whichever list is expected to have one.
    ASSERT_EQ(on.size() + off.size(), 1u);
    ASSERT_EQ(off.size(), offBefore ? 1u : 0u);
    // Building the level logs sounds of its own. The count taken here proves that the last event
    // read below came from the press.
    const std::size_t volumesBefore = game.events("sound").size();

    press(offBefore ? *off[0] : *on[0]);
    EXPECT_EQ(stored().sound.boolean, !offBefore);
    // The log covers both rounds, yet 1 is right in each: the first round turns the sound off and
    // the second turns it on, and they use different names.
    EXPECT_EQ(analytics(offBefore ? "Sounds Turned On" : "Sounds Turned Off"), 1u);
    const auto sounds = game.events("sound");
    ASSERT_GT(sounds.size(), volumesBefore);
    EXPECT_EQ(sounds.back().value("op", ""), "masterVolume");
    EXPECT_EQ(sounds.back().value("volume", -1.0), offBefore ? 1.0 : 0.0);
    EXPECT_EQ(sized("assets/sideMenu/soundOn.png", 55, 48.5f, true).size(), offBefore ? 1u : 0u);
    EXPECT_EQ(sized("assets/sideMenu/soundOff.png", 55, 48.5f, true).size(), offBefore ? 0u : 1u);
    openPauseMenu();  // closed again for the next round
  }
}

// --- The men counters ----------------------------------------------------

TEST_F(LevelMenus, CountersShowOneYellowIconPerChosenMan) {
  build(7, menInTurn(2, false));
  // The positions are sorted, so the tests do not depend on the order in which the icons were
  // drawn.
  auto xs = [](const std::vector<engine::DisplayObject*>& icons) {
    std::vector<float> out;
    for (auto* i : icons) out.push_back(i->x());
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(xs(blackIcons()), (std::vector<float>{48, 68}));
  EXPECT_TRUE(yellowIcons().empty());
  touchMan(0);
  EXPECT_EQ(xs(yellowIcons()), (std::vector<float>{48}));
  touchMan(1);
  EXPECT_EQ(xs(yellowIcons()), (std::vector<float>{48, 68}));
  // Man 1 is still chosen, but the icon left is the one at 48, the first place. The yellow icons
  // fill the row from the left by number and do not belong to a particular man, and the black row
  // beneath them stays whole.
  touchMan(0);  // unchosen
  EXPECT_EQ(xs(yellowIcons()), (std::vector<float>{48}));
  EXPECT_EQ(xs(blackIcons()), (std::vector<float>{48, 68}));
  for (auto* icon : yellowIcons()) EXPECT_FLOAT_EQ(icon->alpha(), 1);
}

// An alpha of 0.01 stands for an icon that cannot be seen. The icon exists and still counts as
// visible for isVisible, which is why the test can find it and read its alpha.
struct CounterCase {
  const char* name;
  int level;
  bool debug;
  float blackAlpha, yellowAlpha;
};

class Counters : public LevelMenus, public ::testing::WithParamInterface<CounterCase> {};

TEST_P(Counters, SomeCountersAreNotSeen) {
  const CounterCase& c = GetParam();
  // The switch is set before the build so that it holds while the icons are drawn and the men are
  // touched.
  game.game().debug = c.debug;
  const int toSelect = vimbrel::levelInfo(c.level).toSelect;
  // There is one man more than the level asks for, and he is no decoy but a man to choose where
  // the level allows it.
  build(c.level, menInTurn(toSelect + 1, false));
  // Levels from 55 on let the player choose more than they ask for.
  const int chosen = c.level >= 55 ? toSelect + 1 : toSelect;
  for (int i = 0; i < chosen; ++i) touchMan(static_cast<std::size_t>(i));
  const auto black = blackIcons();
  const auto yellow = yellowIcons();
  ASSERT_EQ(black.size(), static_cast<std::size_t>(toSelect));
  // On level 58 there is one yellow icon more than black ones, since the yellow row follows the
  // men chosen and the black row the number asked for.
  ASSERT_EQ(yellow.size(), static_cast<std::size_t>(chosen));
  for (auto* icon : black) EXPECT_FLOAT_EQ(icon->alpha(), c.blackAlpha);
  for (auto* icon : yellow) EXPECT_FLOAT_EQ(icon->alpha(), c.yellowAlpha);
}

INSTANTIATE_TEST_SUITE_P(
    LevelMenus, Counters,
    ::testing::Values(CounterCase{"EditorModeHidesEveryIcon", 7, true, 0.01f, 0.01f},
                      // The level entry hides the count; the chosen men still show.
                      CounterCase{"StageFourHidesOnlyTheBlackRow", 58, false, 0.01f, 1}),
    [](const ::testing::TestParamInfo<CounterCase>& p) { return std::string(p.param.name); });

// --- The end-of-level menu -----------------------------------------------

TEST_F(LevelMenus, TryAgainTakesExactlyOneLifeAndOffersNoNextLevel) {
  game.game().saveTable.level(13).unlocked = true;  // even an open next level is not offered
  game.game().saveTheTable();
  ASSERT_NO_FATAL_FAILURE(playToTheEnd(12, false));
  EXPECT_EQ(texts("TRY AGAIN").size(), 1u);
  // A game starts with 5 lives, as the tests of a completed level show, so one loss leaves 4. The
  // stored record and the text on screen are checked separately.
  EXPECT_EQ(stored().lives.number, 4);
  EXPECT_EQ(game.game().livesText.get()->text(), "4");
  EXPECT_TRUE(images(kNextLevel).empty());
  EXPECT_EQ(images(kLocked).size(), 1u);
  EXPECT_FALSE(stored().achievement("level12"));
  EXPECT_TRUE(game.game().addMenu.paused);
  EXPECT_TRUE(game.game().addMenu.endMenuShowing);
  EXPECT_FALSE(game.game().backShown);
  EXPECT_FALSE(game.game().addMenu.openButton.get()->isVisible());
  EXPECT_EQ(analytics("Game End Menu shown"), 1u);
  // The level lies beneath the menu for three more seconds, and nothing that still happens there
  // may take a second life.
  runMs(3000);
  EXPECT_EQ(stored().lives.number, 4);
}

// The achievement is the key that has to be in the stored record after the level, and for the last
// level it is that of the stage.
struct CompleteCase {
  int level;
  const char* achievement;
  const char* nextScene;  // empty: the locked sign instead
};

class Complete : public LevelMenus, public ::testing::WithParamInterface<CompleteCase> {};

TEST_P(Complete, CompletingALevelAwardsItAndOffersTheNext) {
  const CompleteCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(playToTheEnd(c.level, true));
  EXPECT_EQ(texts("COMPLETE").size(), 1u);
  EXPECT_TRUE(stored().achievement(c.achievement));
  // A success costs no life.
  EXPECT_EQ(stored().lives.number, 5);
  EXPECT_EQ(game.game().livesText.get()->text(), "5");
  const std::string next = c.nextScene;
  EXPECT_EQ(images(kNextLevel).size(), next.empty() ? 0u : 1u);
  EXPECT_EQ(images(kLocked).size(), next.empty() ? 1u : 0u);
  if (next.empty()) {
    // The sign stands in place of the next-level button but is only an image, so a press on it has
    // to leave the scene as it was.
    press(only(kLocked));  // takes no touches
    EXPECT_EQ(game.engine().scenes().currentName(), vimbrel::levelSceneName(c.level));
    return;
  }
  press(only(kNextLevel));
  EXPECT_EQ(game.engine().scenes().currentName(), next);
  EXPECT_FALSE(game.game().addMenu.endMenuShowing);
}

// Level 12 is an ordinary one, 71 is the last that has another after it, and 72 ends the game: it
// awards \"stage4\" and has nowhere to go on to.
INSTANTIATE_TEST_SUITE_P(LevelMenus, Complete,
                         ::testing::Values(CompleteCase{12, "level12", "stages.level13"},
                                           CompleteCase{71, "level71", "stages.level72"},
                                           CompleteCase{72, "stage4", ""}),
                         [](const ::testing::TestParamInfo<CompleteCase>& p) {
                           return "Level" + std::to_string(p.param.level);
                         });

struct RowCase {
  int level;
  bool success;
  std::size_t open, complete;  // icons of the men row seen
};

class MenRow : public LevelMenus, public ::testing::WithParamInterface<RowCase> {};

TEST_P(MenRow, MenRowShowsTheMenToChooseAndAfterASuccessTheChosen) {
  const RowCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(playToTheEnd(c.level, c.success));
  EXPECT_EQ(sized("assets/stickMan2.png", 20.5f, 52, true).size(), c.open);
  const auto complete = sized("assets/stickMan.png", 21.5f, 54, true);
  EXPECT_EQ(complete.size(), c.complete);
  if (complete.size() == 2) {
    // Two icons lie evenly about the middle of the screen, x 240, when their positions add up to
    // 480. The sum does not depend on which of them comes first.
    EXPECT_FLOAT_EQ(complete[0]->x() + complete[1]->x(), 2 * 240);  // centred
  }
}

// After a success the row shows the chosen men, after a failure the men still to choose, never
// both. Level 58 hides its count during play, and its menu must not give it away either.
INSTANTIATE_TEST_SUITE_P(LevelMenus, MenRow,
                         ::testing::Values(RowCase{12, true, 0, 2}, RowCase{12, false, 2, 0},
                                           RowCase{58, true, 0, 0}, RowCase{58, false, 0, 0}),
                         [](const ::testing::TestParamInfo<RowCase>& p) {
                           return "Level" + std::to_string(p.param.level) + (p.param.success ? "Complete" : "Failed");
                         });

TEST_F(LevelMenus, ShareAsksFacebookOrCancel) {
  ASSERT_NO_FATAL_FAILURE(playToTheEnd(12, false));
  press(only(kShare));
  ASSERT_TRUE(game.engine().alerts().showing());
  const engine::AlertContent* alert = game.engine().alerts().top();
  EXPECT_EQ(alert->title, "Share!");
  EXPECT_EQ(alert->message, "Share with your friends on Twitter or Facebook!");
  EXPECT_EQ(alert->buttons, (std::vector<std::string>{"Facebook", "Cancel"}));
  // Buttons are numbered from 1, so 2 is \"Cancel\". It closes the alert and leaves the player in
  // the level.
  ASSERT_TRUE(game.engine().alerts().pressTop(2));
  EXPECT_FALSE(game.engine().alerts().showing());
  EXPECT_EQ(game.engine().scenes().currentName(), "stages.level12");
}

TEST_F(LevelMenus, RestartBuildsTheSameLevelAfresh) {
  ASSERT_NO_FATAL_FAILURE(playToTheEnd(12, true));
  // A weak pointer watches the first attempt without keeping it alive. Once the level is built
  // again it has to be expired, which shows that nothing holds on to the old state.
  const std::weak_ptr<vimbrel::LevelAttempt> played = game.game().attempt;
  ASSERT_TRUE(played.lock()->outcomeShown);
  press(only(kRestart));
  // The restart leads through a scene of its own, and the game stays paused until the level is
  // back. The wait of 1100 ms bounds how long that scene may last.
  EXPECT_EQ(game.engine().scenes().currentName(), "levelRestart");
  EXPECT_TRUE(game.game().addMenu.paused);
  EXPECT_FALSE(game.game().addMenu.endMenuShowing);
  ASSERT_TRUE(runUntil([&] { return game.engine().scenes().currentName() == "stages.level12"; }, 1100));
  EXPECT_FALSE(game.game().addMenu.paused);
  EXPECT_FALSE(game.game().started);
  // The number of selected men is kept in the level's design record as well as in the attempt, so
  // it has to be set back separately.
  EXPECT_EQ(game.game().levelDesign["level12"]["selected"], 0);
  EXPECT_EQ(blackIcons().size(), 2u);  // the black row is drawn afresh
  // A new attempt: nobody chosen, so the start nudges instead of starting.
  EXPECT_TRUE(played.expired());
  const vimbrel::LevelAttempt& fresh = *game.game().attempt;
  EXPECT_FALSE(fresh.manTouched);
  EXPECT_FALSE(fresh.outcomeShown);
  EXPECT_FALSE(fresh.win);
  EXPECT_EQ(fresh.correctlySelected, 0);
}

TEST_F(LevelMenus, HomeAndStageSelectLeavePausedSet) {
  // The second round begins with paused still set by the first. That it can choose its men and
  // start at all shows that the flag left behind does not block the next level.
  for (const auto& [button, scene] : {std::pair{kHome, "mainMenu"}, std::pair{kStageSelect, "stageSelect"}}) {
    SCOPED_TRACE(scene);
    ASSERT_NO_FATAL_FAILURE(playToTheEnd(12, true));
    press(only(button));
    EXPECT_EQ(game.engine().scenes().currentName(), scene);
    EXPECT_TRUE(game.game().addMenu.paused);
    EXPECT_FALSE(game.game().addMenu.endMenuShowing);
  }
}

TEST_F(LevelMenus, EndMenuLeavesTheLevelBeneathStillButTheBasket) {
  ASSERT_NO_FATAL_FAILURE(playToTheEnd(12, false));
  // The touch lands on the start control beneath the menu. It must not set the finished level
  // going again.
  pressStart();
  EXPECT_FALSE(game.engine().physics().running());
  openPauseMenu();  // the left edge lies under the menu's tint too
  EXPECT_EQ(game.game().addMenu.pauseGroup.get()->numChildren(), 0u);
  pressStart();
  EXPECT_FALSE(game.engine().physics().running());
  EXPECT_TRUE(game.game().addMenu.paused);
  // The basket of the lives display, moved beside the panel where it is seen,
  // opens the purchase menu over this menu.
  EXPECT_FALSE(game.game().addMenu.basketPressed);
  // Gives the basket half a second to reach its place beside the panel. The x of 420 is checked
  // before the touch, so a press that misses is not taken for a basket that does not answer.
  runMs(500);
  const engine::DisplayObject* basket = game.game().addMenu.basketImage.get();
  ASSERT_NE(basket, nullptr);
  EXPECT_EQ(basket->x(), 420);
  touch(basket->x(), basket->y());
  EXPECT_TRUE(game.game().addMenu.basketPressed);
}

TEST_F(LevelMenus, AFailureShowsTheCountAndTheLifeGoingBesideThePanel) {
  ASSERT_NO_FATAL_FAILURE(playToTheEnd(12, false));
  runMs(500);
  const engine::Text* count = game.game().livesText.get();
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->text(), "4");
  // Beside the panel (which spans x 101 to 379) and drawn above the tint.
  EXPECT_GT(count->x(), 390);
  const auto& scene = game.engine().scenes().currentGroup()->children();
  // Climbs from an object to the ancestor that lies directly in the scene's group and gives its
  // index there. Later children are drawn over earlier ones, so a greater index means nearer to
  // the player, however deeply the two objects are nested.
  auto place = [&](const engine::DisplayObject* o) {
    while (o && o->parent() != game.engine().scenes().currentGroup()) o = o->parent();
    return std::find_if(scene.begin(), scene.end(), [o](const auto& c) { return c.get() == o; }) - scene.begin();
  };
  const auto tints = images("assets/in-gameMenu/mainBackground.png");
  ASSERT_EQ(tints.size(), 1u);
  EXPECT_GT(place(count), place(tints[0]));
  // The heart that leaves the basket.
  const engine::Group* loss = game.game().addMenu.lossGroup.get();
  ASSERT_NE(loss, nullptr);
  EXPECT_TRUE(loss->isVisible());
  // After half a second the heart is still seen but already fading, so its alpha is below 1.
  EXPECT_LT(loss->alpha(), 1);
}

}  // namespace
