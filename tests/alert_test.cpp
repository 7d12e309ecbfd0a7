// Alerts on a headless engine over a yellow scene that logs every touch it
// gets: what the trace records, that a press closes the alert before its
// callback runs, that nothing beneath an alert is touched, stacking, the
// script verb, cancelling, scene changes, text wrapping and the look.
#include "engine/alert/alert.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/alert/text_wrap.h"
#include "engine/display/display.h"
#include "engine/display/fonts.h"
#include "engine/input/input.h"
#include "engine/runtime/engine.h"
#include "support.h"

namespace {

using engine::Point;
using engine::TouchPhase;
using nlohmann::json;
using testing_support::headlessIn;
using testing_support::TempDir;
using Log = std::vector<std::string>;

// Both the scene's rectangle and the display's background use this colour, so the picture test
// meets one tinted colour from the left edge of the screen to the panel. At 40 % it comes to about
// 102, 95, 0 in bytes, which is what that test's 'T' range is built around.
constexpr engine::Color kSceneYellow{1, 0.9333f, 0, 1};

/// A scene of one yellow rectangle over the whole screen that logs what it
/// gets and consumes it; the first finger that begins on it is focused on it,
/// a second one is not.
class YellowScene final : public engine::Scene {
 public:
  YellowScene(engine::Engine& engine, Log& log) : engine_(engine), log_(log) {}
  engine::Group& newScene() override {
    engine::Group& group = engine_.display().newGroup();
    engine::Rect& ground = engine_.display().newRect(group, 240, 180, 480, 360);
    ground.setFillColor(kSceneYellow);
    ground.addTouchListener([this, &ground](const engine::TouchEvent& e) {
      log_.push_back(std::string("scene ") + engine::phaseName(e.phase));
      // Finger 1 becomes the scene's own, so an alert that opens has a holder to cancel. Finger 2
      // is left without one, which gives the test of a finger down before the alert its second
      // case.
      if (e.phase == TouchPhase::Began && e.id == 1) engine_.input().setFocus(&ground, e.id);
      return true;
    });
    ground.addTapListener([this](const engine::TapEvent&) {
      log_.push_back("scene tap");
      return true;
    });
    // None of the expected logs has a "screen" line, so an entry from here fails any test that
    // compares the scene's log. Returning false leaves the touch unconsumed.
    engine_.input().addScreenListener([this](const engine::TouchEvent& e) {
      log_.push_back(std::string("screen ") + engine::phaseName(e.phase));
      return false;
    });
    return group;
  }

 private:
  engine::Engine& engine_;
  // Belongs to the fixture. Each scene the factory makes writes to the same log, so the record
  // runs on across a scene change.
  Log& log_;
};

// Starts an engine on a temporary folder with the yellow scene showing. Two logs tell who received
// a touch: sceneLog fills when it reached the scene, pressLog when an alert's callback ran. The
// tests compare whole logs, so an unexpected extra entry fails as surely as a missing one.
class AlertTest : public ::testing::Test {
 protected:
  AlertTest() {
    // The helpers below read events back from the trace, and the count of scene events in a later
    // test includes the one made in this constructor.
    engine.trace().keepInMemory(true);
    std::string error;
    // An ASSERT cannot be used in a constructor because it returns from the function, so a failed
    // start is recorded and the constructor goes on.
    EXPECT_TRUE(engine.start(&error)) << error;
    engine.display().setBackgroundColor(kSceneYellow);
    engine.scenes().registerScene(
        "yellow", [this] { return std::make_unique<YellowScene>(engine, sceneLog); });
    engine.scenes().gotoScene("yellow");
    engine.runFrame();
  }

  engine::Alerts& alerts() { return engine.alerts(); }

  /// A touch that begins and ends at this point, then a frame.
  void touch(Point p) {
    engine.input().push(TouchPhase::Began, p.x, p.y);
    engine.input().push(TouchPhase::Ended, p.x, p.y);
    // Both events wait in the queue until this one frame. The tests look at the logs right
    // afterwards, so the press and its callback have to be finished by then.
    engine.runFrame();
  }
  // The centre of a button of the top alert, counted from 1. With no such button the test is
  // marked as failed and gets a point off the screen, so a touch there hits nothing and the empty
  // optional is not read.
  Point button(int index) {
    const auto centre = alerts().buttonCentre(index);
    EXPECT_TRUE(centre) << "no button " << index;
    return centre.value_or(Point{-100, -100});
  }
  /// Shows an alert whose presses are logged as "<title> <index>".
  engine::AlertId showLogged(const std::string& title, std::vector<std::string> buttons) {
    // The title is captured by copy because the callback runs after this function has returned.
    // The id returned is what cancel() takes.
    return alerts().show(title, "A message.", std::move(buttons), [this, title](int index) {
      pressLog.push_back(title + " " + std::to_string(index));
    });
  }
  // Parses the text and runs one frame, enough for lines timed at 0. The ASSERT leaves this helper
  // alone, not the calling test. Lines that parse but cannot be carried out show up in errors()
  // instead.
  void runScript(const std::string& text) {
    std::string error;
    ASSERT_TRUE(engine.script().parse(text, "test", &error)) << error;
    engine.runFrame();
  }
  std::vector<json> alertEvents() { return engine.trace().eventsOfType("alert"); }
  std::vector<std::string> errors() {
    std::vector<std::string> out;
    for (const auto& e : engine.trace().eventsOfType("error"))
      out.push_back(e.value("message", ""));
    return out;
  }

  // Declared before the engine because the engine's settings are made from it. Members are
  // destroyed in reverse, so the folder also outlives the engine.
  TempDir dir;
  engine::Engine engine{headlessIn(dir)};
  Log sceneLog;
  Log pressLog;
};

TEST_F(AlertTest, ShownAlertIsTracedWithItsTitleMessageAndButtonsAndGetsOkWithoutButtons) {
  struct Case {
    std::string title, message;
    std::vector<std::string> buttons, expected;
  };
  // The second case passes no buttons and expects a single "OK" in the alert and in the trace
  // alike.
  const std::vector<Case> cases{
      {"Share!",
       "Share with your friends on Twitter or Facebook!",
       {"Facebook", "Cancel"},
       {"Facebook", "Cancel"}},
      {"Notice", "Not here.", {}, {"OK"}},
  };
  for (const auto& c : cases) {
    alerts().show(c.title, c.message, c.buttons, nullptr);
    ASSERT_NE(alerts().top(), nullptr);
    EXPECT_EQ(alerts().top()->title, c.title);
    EXPECT_EQ(alerts().top()->message, c.message);
    EXPECT_EQ(alerts().top()->buttons, c.expected);
    const json shown = alertEvents().back();
    EXPECT_EQ(shown["title"], c.title);
    EXPECT_EQ(shown["message"], c.message);
    EXPECT_EQ(shown["buttons"], json(c.expected));
    // Buttons count from 1, so the number of buttons is also the index of the last one.
    EXPECT_TRUE(alerts().buttonCentre(static_cast<int>(c.expected.size())));
  }
  // Neither case closes its alert, so both are still stacked here.
  EXPECT_EQ(alerts().count(), 2u);
}

TEST_F(AlertTest, TouchEndingOnAButtonClosesTheAlertThenCallsBackOnce) {
  std::vector<int> calls;
  // Starts as true, so the check below can pass only if the callback ran and found the alert
  // already closed.
  bool showingDuringCallback = true;
  alerts().show("Share!", "Share with your friends!", {"Facebook", "Cancel"}, [&](int index) {
    calls.push_back(index);
    showingDuringCallback = alerts().showing();
  });
  // Taken while the alert is up, since the same spot is touched again once the alert has gone and
  // has no button to ask about.
  const Point cancel = button(2);
  touch(cancel);

  EXPECT_EQ(calls, std::vector<int>{2});
  EXPECT_FALSE(showingDuringCallback);
  EXPECT_FALSE(alerts().showing());
  // The time is copied from the event itself because it is not known beforehand. All other keys
  // are compared exactly, so an added or missing key fails.
  EXPECT_EQ(alertEvents().back(), (json{{"ms", alertEvents().back()["ms"]},
                                        {"type", "alert"},
                                        {"pressed", 2},
                                        {"button", "Cancel"},
                                        {"title", "Share!"}}));
  // Neither the touch nor the tap of the finger that answered reached the scene.
  EXPECT_EQ(sceneLog, Log{});

  // The alert is gone from the screen: the same spot now is the scene's.
  touch(cancel);
  EXPECT_EQ(calls, std::vector<int>{2});
  // One finger leaves three lines when the scene gets it: its two touch phases, then the tap made
  // from them.
  EXPECT_EQ(sceneLog, (Log{"scene began", "scene ended", "scene tap"}));
}

TEST_F(AlertTest, SceneBeneathAnAlertGetsNothing) {
  showLogged("Sorry", {"OK"});
  const Point ok = button(1);
  // The third point is 40 units above the middle of the button, on the panel but off the button.
  const std::vector<Point> spots{
      {2, 2}, {478, 358}, {240, ok.y - 40}};  // the tint's corners, the panel
  for (const Point& p : spots) touch(p);
  // Begun on the button but ended off it: no press.
  engine.input().push(TouchPhase::Began, ok.x, ok.y);
  // The move carries the finger away before it lifts: where a touch ends counts for a press, not
  // just where it began.
  engine.input().push(TouchPhase::Moved, 5, 5);
  engine.input().push(TouchPhase::Ended, 5, 5);
  engine.runFrame();

  EXPECT_EQ(sceneLog, Log{});
  EXPECT_EQ(pressLog, Log{});
  EXPECT_TRUE(alerts().showing());
}

TEST_F(AlertTest, FingerDownBeforeTheAlertIsCancelledForTheSceneAndPressesNothing) {
  // Shown just to learn where its button lies. The alert shown later has the same message and
  // button, so its button takes the same spot, as the last touch of this test confirms.
  showLogged("First", {"OK"});
  const Point ok = button(1);
  alerts().cancel(alerts().topId());
  engine.input().push(TouchPhase::Began, ok.x, ok.y);
  engine.runFrame();
  ASSERT_EQ(sceneLog, Log{"scene began"});  // the scene holds the finger

  // The alert opens under a finger already down. The scene is told "cancelled" instead of "ended",
  // and the lift over the new button must not count as a press, because that touch did not begin
  // on the alert.
  showLogged("Sorry", {"OK"});
  engine.input().push(TouchPhase::Ended, ok.x, ok.y);
  engine.runFrame();

  EXPECT_EQ(sceneLog, (Log{"scene began", "scene cancelled"}));
  EXPECT_EQ(pressLog, Log{});
  ASSERT_TRUE(alerts().showing());

  // A second finger, down on the scene before the next alert and held by nothing.
  alerts().cancel(alerts().topId());
  // The scene does not focus finger 2, so there is nobody to send a cancel to. The log gains
  // "scene began" and nothing more when the finger lifts.
  engine.input().push(TouchPhase::Began, ok.x, ok.y, 2);
  engine.runFrame();
  showLogged("Sorry", {"OK"});
  engine.input().push(TouchPhase::Ended, ok.x, ok.y, 2);
  engine.runFrame();
  EXPECT_EQ(sceneLog, (Log{"scene began", "scene cancelled", "scene began"}));
  EXPECT_EQ(pressLog, Log{});
  ASSERT_TRUE(alerts().showing());

  touch(ok);  // a touch of its own does press it
  EXPECT_EQ(pressLog, Log{"Sorry 1"});
}

// The button() helper asks the top alert, so the first touch goes to the only button of "Above".
// Once that has closed, the same helper gives the second button of "Below".
TEST_F(AlertTest, StackedAlertsAnswerNewestFirst) {
  showLogged("Below", {"Yes", "No"});
  showLogged("Above", {"OK"});
  ASSERT_EQ(alerts().top()->title, "Above");

  touch(button(1));
  EXPECT_EQ(pressLog, Log{"Above 1"});
  ASSERT_TRUE(alerts().showing());
  EXPECT_EQ(alerts().top()->title, "Below");

  touch(button(2));
  EXPECT_EQ(pressLog, (Log{"Above 1", "Below 2"}));
  EXPECT_FALSE(alerts().showing());
  EXPECT_EQ(sceneLog, Log{});
}

TEST_F(AlertTest, ScriptVerbPressesTheTopAlertLikeATouch) {
  showLogged("Below", {"OK"});
  showLogged("Share!", {"Facebook", "Cancel"});
  // The line holds a time, the verb and a button counted from 1. It presses "Cancel" of the newest
  // alert and leaves the one below alone.
  runScript("0 alert 2\n");

  EXPECT_EQ(pressLog, Log{"Share! 2"});
  EXPECT_EQ(alertEvents().back()["pressed"], 2);
  EXPECT_EQ(alertEvents().back()["button"], "Cancel");
  EXPECT_EQ(alerts().count(), 1u);
  EXPECT_EQ(alerts().top()->title, "Below");
  EXPECT_EQ(errors(), std::vector<std::string>{});
}

TEST_F(AlertTest, ScriptVerbWithNoSuchButtonIsADiagnosticAndPressesNothing) {
  struct Case {
    bool alertShowing;
    std::string line, diagnostic;
  };
  // The order matters: the case without an alert comes first, because the alert shown for the
  // second case is never pressed and stays up for the rest. The value 1e12 is whole but too large
  // for an int, and has to be refused like the others.
  const std::vector<Case> cases{
      {false, "0 alert 1", "alert 1: no alert is showing"},
      {true, "0 alert 3", "alert 3: the alert \"Sorry\" has buttons 1 to 2"},
      {true, "0 alert 0", "a button is a whole number from 1"},
      {true, "0 alert 1.5", "a button is a whole number from 1"},
      {true, "0 alert -2", "a button is a whole number from 1"},
      {true, "0 alert 1e12", "a button is a whole number from 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Shows the alert once; the later cases find it still up, so no second one is stacked.
    if (c.alertShowing && !alerts().showing()) showLogged("Sorry", {"OK", "Again"});
    const std::size_t before = errors().size();
    // All these lines parse, since runScript asserts it. The button number is judged when the line
    // runs, and each line adds exactly one error.
    runScript(c.line + "\n");
    ASSERT_EQ(errors().size(), before + 1);
    EXPECT_NE(errors().back().find(c.diagnostic), std::string::npos) << errors().back();
    EXPECT_EQ(alerts().showing(), c.alertShowing);
  }
  EXPECT_EQ(pressLog, Log{});

  std::string error;
  // A word in place of the number is refused already by the parser, with the source name and line
  // in the message.
  EXPECT_FALSE(engine.script().parse("0 alert one\n", "test", &error));
  EXPECT_NE(error.find("test:1"), std::string::npos) << error;
}

// The first alert is closed before its callback runs, so the one shown from inside the callback is
// alone on the stack and is not closed by the press that led to it.
TEST_F(AlertTest, CallbackMayShowTheNextAlert) {
  alerts().show("Share!", "Share?", {"Facebook", "Cancel"},
                [this](int) { showLogged("Thanks", {"OK"}); });
  touch(button(1));
  ASSERT_EQ(alerts().count(), 1u);
  EXPECT_EQ(alerts().top()->title, "Thanks");

  touch(button(1));
  EXPECT_EQ(pressLog, Log{"Thanks 1"});
  EXPECT_FALSE(alerts().showing());
  std::vector<std::string> story;
  for (const auto& e : alertEvents())
    story.push_back(e.value("title", "") + (e.contains("pressed") ? " pressed" : " shown"));
  // The press is traced before the callback runs, so "Share! pressed" stands ahead of "Thanks
  // shown".
  EXPECT_EQ(story, (std::vector<std::string>{"Share! shown", "Share! pressed", "Thanks shown",
                                             "Thanks pressed"}));
  EXPECT_EQ(sceneLog, Log{});
}

TEST_F(AlertTest, CancelledAlertNeverCallsBack) {
  const engine::AlertId below = showLogged("Below", {"OK"});
  const engine::AlertId above = showLogged("Above", {"OK"});
  // An alert can be cancelled by its id while another lies over it. The second attempt finds
  // nothing and returns false.
  EXPECT_TRUE(alerts().cancel(below));
  EXPECT_FALSE(alerts().cancel(below));
  EXPECT_EQ(alerts().top()->title, "Above");

  // Must be asked for before the cancel, while there is still a button to locate.
  const Point ok = button(1);
  EXPECT_TRUE(alerts().cancel(above));
  EXPECT_FALSE(alerts().showing());
  touch(ok);  // where its button was, the scene is again
  runScript("0 alert 1\n");

  EXPECT_EQ(pressLog, Log{});
  EXPECT_EQ(sceneLog, (Log{"scene began", "scene ended", "scene tap"}));
}

TEST_F(AlertTest, AlertOutlivesASceneChangeAndStaysAboveWhatIsAddedLater) {
  showLogged("Sorry", {"OK"});
  engine.scenes().gotoScene("yellow");
  engine.runFrame();
  // One scene event comes from the fixture's constructor and one from this change, which shows
  // that going to the scene already showing counts as a change.
  ASSERT_EQ(engine.trace().eventsOfType("scene").size(), 2u);
  // A group the game puts on the stage itself, over the whole screen.
  engine::Group& later = engine.display().newGroup();
  engine.display()
      .newRect(later, 240, 180, 480, 360)
      .addTouchListener([this](const engine::TouchEvent&) {
        // This group would consume any touch that reached it and leave "later" in the log, so the
        // empty log at the end shows the alert still lay above it.
        sceneLog.push_back("later");
        return true;
      });

  ASSERT_TRUE(alerts().showing());
  touch(button(1));
  EXPECT_EQ(pressLog, Log{"Sorry 1"});
  EXPECT_EQ(sceneLog, Log{});
}

// A measurer that gives every character (not every byte) 10 units.
class FixedWidth final : public engine::TextMeasurer {
 public:
  Point measure(const std::string&, float size, const std::string& text) override {
    float characters = 0;
    // UTF-8 continuation bytes have the top bits 10 and are skipped. The two bytes C3 A9 therefore
    // count as one character and measure 10 units, not 20.
    for (char c : text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return {10 * characters, size};
  }
};

TEST(AlertTextWrap, BreaksAtSpacesAndInsideWordsTooLongForALine) {
  struct Case {
    std::string text;
    float width;
    std::vector<std::string> lines;
  };
  // With 10 units a character, "one two" is 70 wide: it fits at 70 and breaks at 69. Runs of
  // spaces shrink to one, and an empty paragraph keeps an empty line. A long word starts on a line
  // of its own, is cut every five characters at width 50, and its last piece "kl" shares a line
  // with the word that follows.
  const std::vector<Case> cases{
      {"", 100, {}},
      {"one two three", 80, {"one two", "three"}},
      {"one two three", 70, {"one two", "three"}},
      {"one two three", 69, {"one", "two", "three"}},
      {"  spaced   out  ", 1000, {"spaced out"}},
      {"ab\n\ncd", 100, {"ab", "", "cd"}},
      {"go abcdefghijkl x", 50, {"go", "abcde", "fghij", "kl x"}},
      {"\xC3\xA9\xC3\xA9\xC3\xA9",
       20,
       {"\xC3\xA9\xC3\xA9", "\xC3\xA9"}},  // never inside a character
      {"x yz", 5, {"x", "y", "z"}},        // a character a line where none fits
  };
  FixedWidth measurer;
  for (const auto& c : cases) {
    EXPECT_EQ(engine::wrapText(measurer, "any", 10, c.text, c.width), c.lines)
        << '"' << c.text << "\" in " << c.width;
  }
  // Eight characters make exactly 80, and a line as wide as its space is left whole.
  EXPECT_EQ(engine::fitLine(measurer, "any", 10, "abcdefgh", 80), "abcdefgh");
  // The three dots take 30 of the 70 units, which leaves room for "abc " with its space. That
  // space is dropped, giving "abc...".
  EXPECT_EQ(engine::fitLine(measurer, "any", 10, "abc defgh", 70), "abc...");
}

// The lines and cuts the game's alert texts have always had in its font
// (Liberation Sans Bold) at the alert's sizes: titles 24, messages 16, button
// labels 18, in the panel's 264 units, a share of two or three buttons, and
// narrower, down to a character a line.
TEST(AlertTextWrap, TheGamesTextsBreakInItsFontWhereTheyAlwaysHave) {
  engine::Trace trace;
  engine::FontLibrary fonts(VIMBREL_SOURCE_RESOURCES, trace);
  struct Wrap {
    std::string text;
    float size, width;
    std::vector<std::string> lines;
  };
  // The same text is tried at several sizes and widths. The product names show a long word taking
  // a line of its own and being cut by characters, with its remainder joined by the next words, as
  // in "ts10). It has been". At width 6 no letter fits, so each takes a line and the spaces
  // vanish: 17 lines for "Sandbox Game Center".
  const std::vector<Wrap> wraps{
      {"Your purchase has been cancelled, please try again!", 24, 264,
       {"Your purchase has", "been cancelled, please", "try again!"}},
      {"The game cannot write to its data folder, so nothing of this session is kept.", 24, 264,
       {"The game cannot write", "to its data folder, so", "nothing of this session", "is kept."}},
      {"The store delivered a purchase that this game does not sell (com.qorta.vimbrel.hints10). It has been closed.",
       24, 264,
       {"The store delivered a", "purchase that this", "game does not sell", "(com.qorta.vimbrel.hin",
        "ts10). It has been", "closed."}},
      {"Your purchase has failed, please try again!", 16, 264, {"Your purchase has failed, please", "try again!"}},
      {"The game cannot write to its data folder, so nothing of this session is kept.", 16, 264,
       {"The game cannot write to its data", "folder, so nothing of this session", "is kept."}},
      {"In-app purchases are not supported in the simulator.", 16, 264,
       {"In-app purchases are not", "supported in the simulator."}},
      {"Share with your friends on Twitter or Facebook!", 16, 264,
       {"Share with your friends on Twitter", "or Facebook!"}},
      {"Please check back in a minute!", 16, 264, {"Please check back in a minute!"}},
      {"Buy com.qorta.vimbrel.removeads for $0.99?", 16, 127, {"Buy", "com.qorta.vimbr", "el.removeads", "for $0.99?"}},
      {"Buy com.qorta.vimbrel.removeads for $0.99?", 16, 40,
       {"Buy", "com.", "qorta", ".vim", "brel.", "remo", "vead", "s for", "$0.9", "9?"}},
      {"Two\nparagraphs\n\nand a blank line", 24, 127, {"Two", "paragraph", "s", "", "and a", "blank line"}},
      {"spaces   between\twords", 18, 264, {"spaces between words"}},
      {"Caf\u00e9 cr\u00e8me br\u00fbl\u00e9e \u00e0 la carte", 16, 40,
       {"Caf\u00e9", "cr\u00e8m", "e", "br\u00fbl\u00e9", "e \u00e0", "la", "carte"}},
      {"Sandbox Game Center", 24, 6,
       {"S", "a", "n", "d", "b", "o", "x", "G", "a", "m", "e", "C", "e", "n", "t", "e", "r"}},
  };
  for (const Wrap& w : wraps) {
    EXPECT_EQ(engine::wrapText(fonts, "Arial-BoldMT", w.size, w.text, w.width), w.lines)
        << '"' << w.text << "\" at " << w.size << " in " << w.width;
  }
  struct Cut {
    std::string line;
    float size, width;
    std::string kept;
  };
  // The dots count towards the width, so less of the text is kept than would fit without them.
  // They are also the least that remains: at width 3 the result is still "...".
  const std::vector<Cut> cuts{
      {"A button label that is far too long to fit", 18, 244, "A button label that is far to..."},
      {"A button label that is far too long to fit", 18, 61.33f, "A but..."},
      {"Not Now", 18, 107, "Not Now"},
      {"Not Now", 18, 61.33f, "Not..."},  // the space before the cut goes
      {"Caf\u00e9 cr\u00e8me br\u00fbl\u00e9e", 18, 107, "Caf\u00e9 cr\u00e8m..."},
      {"Your purchase has been cancelled, please try again!...", 24, 244, "Your purchase has..."},
      {"Cancel", 24, 61.33f, "Ca..."},
      {"Not Now", 18, 30, "N..."},
      {"Not Now", 18, 3, "..."},
  };
  for (const Cut& c : cuts) {
    EXPECT_EQ(engine::fitLine(fonts, "Arial-BoldMT", c.size, c.line, c.width), c.kept)
        << '"' << c.line << "\" at " << c.size << " in " << c.width;
  }
}

TEST(AlertTextWrap, TheFontLibrarysFitIsTheLongestBeginningItsMeasureFits) {
  // Against the plain definition (halving over measure()), at every quarter
  // unit of width: the library's one call may not be off by a character.
  engine::Trace trace;
  engine::FontLibrary fonts(VIMBREL_SOURCE_RESOURCES, trace);
  for (const std::string text : {"Share with your friends!", "Caf\u00e9 cr\u00e8me", "WAVE fifty office"}) {
    for (float size : {16.0f, 24.0f}) {
      // A quarter is exact in binary, so the float counter does not drift over its 1200 steps.
      for (float width = 0; width < 300; width += 0.25f) {
        // The qualified call skips the library's override and runs the base class's version, which
        // still measures through the same library. An ASSERT stops at the first difference instead
        // of reporting one for every width after it.
        ASSERT_EQ(fonts.fit("Arial-BoldMT", size, text, width),
                  fonts.TextMeasurer::fit("Arial-BoldMT", size, text, width))
            << '"' << text << "\" at " << size << " in " << width;
      }
    }
  }
}

TEST_F(AlertTest, LongMessageWrapsByWordsInsideThePanelAndAnEndlessOneIsCutShort) {
  const std::string message =
      "Your purchase has failed, please try again! The store could not be reached and said nothing "
      "more.";
  alerts().show("Sorry", message, {"OK"}, nullptr);

  // The overlay is the stage's top group; its texts at the message's size are the lines.
  auto messageLines = [this] {
    std::vector<const engine::Text*> lines;
    // A std::function because the lambda calls itself to go down into nested groups, which a plain
    // auto lambda cannot do by name.
    std::function<void(const engine::DisplayObject&)> visit = [&](const engine::DisplayObject& o) {
      if (o.kind() == engine::DisplayObject::Kind::Group) {
        for (const auto& child : static_cast<const engine::Group&>(o).children()) visit(*child);
      } else if (o.kind() == engine::DisplayObject::Kind::Text &&
                 static_cast<const engine::Text&>(o).fontSize() < 17) {
        lines.push_back(static_cast<const engine::Text*>(&o));
      }
    };
    // Relies on the overlay being the last child of the stage, which is the one drawn on top.
    visit(*engine.display().stage().children().back());
    return lines;
  };
  const auto lines = messageLines();
  ASSERT_GE(lines.size(), 3u);
  std::string joined;
  for (const engine::Text* line : lines) {
    // Joined again with single spaces, the lines must give back the message exactly. A lost word,
    // a break inside a word or a cut would each show as a difference.
    joined += (joined.empty() ? "" : " ") + line->text();
    EXPECT_LT(line->width(), 300) << line->text();
  }
  EXPECT_EQ(joined, message);

  std::string endless;
  // Sixty rounds of 16 characters make 960, far more than the screen has room for, so the text has
  // to end in dots.
  for (int i = 0; i < 60; ++i) endless += "again and again ";
  alerts().show("Sorry", endless, {"OK"}, nullptr);
  const auto cut = messageLines();
  ASSERT_FALSE(cut.empty());
  EXPECT_EQ(cut.back()->text().substr(cut.back()->text().size() - 3), "...");
  for (const engine::Text* line : cut) {
    // The position of the line's own origin on the stage. Checking it against 0 and 360 keeps the
    // lines on the screen.
    const Point at = line->worldTransform().apply({0, 0});
    EXPECT_GT(at.y, 0);
    EXPECT_LT(at.y, 360);
  }
  // The button must lie under the last line kept and above the bottom edge, so a long text cannot
  // push it out of reach.
  EXPECT_GT(button(1).y, cut.back()->worldTransform().apply({0, 0}).y);
  EXPECT_LT(button(1).y, 360);
}

// Lets unique_ptr release surfaces through SDL, which allocated them; a plain delete would be
// wrong for them.
struct SurfaceFree {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};

TEST_F(AlertTest, AlertIsDrawnOverTheTintedSceneInTheThemesColoursWithOutlinedButtons) {
  // From the left edge of the screen to the middle of the first button, along
  // its row: the tinted scene, the panel's outline in the ink, its panel
  // colour, the button's outline, its panel colour. The neutral theme's panel
  // is white; a game's theme gives its own.
  struct Case {
    const char* name;
    std::optional<engine::Theme> theme;
    std::string runs;
  };
  // Each letter is one run of colour: T the tinted scene, K the black ink, W a white panel, Y a
  // yellow one. The neutral case has to come first, because a theme once set is not taken back.
  const std::vector<Case> cases{
      {"neutral", std::nullopt, "TKWKW"},
      {"yellow", engine::Theme{.title = "Test", .font = "Arial-BoldMT", .ink = {0, 0, 0, 1}, .panel = {1, 0.95f, 0, 1}},
       "TKYKY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.theme) engine.display().setTheme(*c.theme);
    alerts().show("Sorry", "Your purchase has been cancelled, please try again!", {"OK", "Cancel"},
                  nullptr);
    // A new folder for each case, so the picture loaded is the one just saved.
    const TempDir shots;
    std::string error;
    ASSERT_TRUE(engine.saveScreenshot(shots / "alert.png", &error)) << error;
    std::unique_ptr<SDL_Surface, SurfaceFree> loaded(IMG_Load((shots / "alert.png").c_str()));
    ASSERT_TRUE(loaded) << IMG_GetError();
    // In this format the bytes lie in memory as red, green, blue, alpha on any machine, which the
    // indexing below depends on whatever format the PNG was loaded in.
    std::unique_ptr<SDL_Surface, SurfaceFree> picture(
        SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
    ASSERT_TRUE(picture);

    // Button positions are in the display's units and the picture is in pixels, so both the row
    // and the end of the scan are multiplied by this.
    const float scale = engine.display().scale();
    const Point ok = button(1);
    const int row = static_cast<int>(ok.y * scale);
    std::string runs;
    for (int x = 0; x < static_cast<int>(ok.x * scale); ++x) {
      // The pitch is the length of a row in bytes and may include padding, so it is used in place
      // of four times the width.
      const auto* p = static_cast<const Uint8*>(picture->pixels) + row * picture->pitch + 4 * x;
      const int r = p[0], g = p[1], b = p[2];
      // A colour outside the four ranges stays '?' and makes a run of its own, so a blended or
      // wrong colour among the first five runs fails the comparison.
      char kind = '?';
      if (r < 40 && g < 40 && b < 40)
        kind = 'K';
      else if (r > 245 && g > 245 && b > 245)
        kind = 'W';
      else if (r > 245 && g > 235 && b < 20)
        kind = 'Y';
      else if (r > 80 && r < 125 && g > 75 && g < 120 && b < 20)
        kind = 'T';  // the scene's yellow at 40 %
      // Adds a letter only when the colour changes, so the result does not depend on how many
      // pixels wide each part is.
      if (runs.empty() || runs.back() != kind) runs += kind;
    }
    // Only the first five runs count: the scan goes on to the middle of the button, where its
    // label adds further changes.
    EXPECT_EQ(runs.substr(0, 5), c.runs) << runs;
    // Closes this alert so that the next case is drawn with a single tint and panel, not over the
    // old ones.
    alerts().pressTop(2);
  }
}

}  // namespace
