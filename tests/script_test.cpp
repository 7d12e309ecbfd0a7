// The --script reader (timed input, one event a line) and the command line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/options.h"
#include "engine/runtime/script.h"
#include "support.h"

namespace {

using testing_support::TempDir;

// ---- Script -------------------------------------------------------------

class ScriptTest : public ::testing::Test {
 protected:
  // The handlers capture this and write to the fixture's now and log, so copies of script made in
  // a test still report here and must not outlive the fixture.
  ScriptTest() {
    // Builds one handler per verb. Each call appends a line made of the current time cut to whole
    // milliseconds, the verb and its arguments joined by single spaces, such as "500 say hello
    // there".
    auto logger = [this](const std::string& verb) {
      return [this, verb](const std::vector<std::string>& args) {
        std::string line = std::to_string(static_cast<long long>(now)) + " " + verb;
        for (const auto& a : args) line += " " + a;
        log.push_back(line);
      };
    };
    // As the engine's finger verbs do, the numbers are read with std::stof.
    script.addVerb("tap", 2, [this, logger](const std::vector<std::string>& args) {
      // Shown truncated to whole numbers; a float beyond the int range (3.4e38
      // is a valid coordinate) is shown as it is rather than cast.
      auto whole = [](float v) {
        // Casting a float outside the int range is undefined behaviour, so the 1e9 limit keeps
        // well inside it. The cast drops the fraction towards zero: -3.5 is logged as -3.
        return std::fabs(v) < 1e9f ? std::to_string(static_cast<int>(v)) : std::to_string(v);
      };
      // std::stof throws on text that is no number and on values out of range. Nothing here
      // catches that, so parse has to refuse such arguments before the handler is ever run.
      logger("tap")({whole(std::stof(args[0])), whole(std::stof(args[1]))});
    }, true);
    // With a count of -1 the number of words is open, but not zero: "100 say" is among the bad
    // lines below.
    script.addVerb("say", -1, logger("say"));
    script.addVerb("quit", 0, logger("quit"));
  }
  void runUntil(double ms) {
    // Set before runDue, because the handlers stamp their log lines with now. The log therefore
    // shows when a line was run, not the time written in the script.
    now = ms;
    script.runDue(ms);
  }

  engine::Script script;
  double now = 0;
  std::vector<std::string> log;
};

TEST_F(ScriptTest, GoodLinesParseAndCommentsAndBlankLinesAreSkipped) {
  // Besides plain lines this mixes in a tab after the time, a doubled space, a CRLF ending, an
  // indented note and a line of only whitespace. The two lines at 500 share a time, which is
  // allowed.
  const std::string text =
      "# a designer's note\n"
      "\n"
      "500 tap 240 180\n"
      "   # an indented note\n"
      "500\tsay hello  there\r\n"
      "\t \n"
      "520.5 tap -3.5 1e2\n"
      "5000 quit\n";
  std::string error;
  ASSERT_TRUE(script.parse(text, "good.script", &error)) << error;
  EXPECT_FALSE(script.finished());
  runUntil(0);
  runUntil(499.9);
  EXPECT_TRUE(log.empty());
  // A line is due once the clock equals its time, and lines with equal times run in file order.
  runUntil(500);
  EXPECT_EQ(log, (std::vector<std::string>{"500 tap 240 180", "500 say hello there"}));
  runUntil(520);
  EXPECT_EQ(log.size(), 2u);
  // 520 was still short of 520.5, so the tap waits for this call and is logged at 4999. Lines that
  // come due between two calls are run late, not dropped.
  runUntil(4999);
  EXPECT_EQ(log.back(), "4999 tap -3 100");
  EXPECT_FALSE(script.finished());
  runUntil(6000);
  EXPECT_EQ(log.back(), "6000 quit");
  EXPECT_TRUE(script.finished());
  // Lines that have run are not run again: the log stays at the four events.
  runUntil(9000);
  EXPECT_EQ(log.size(), 4u);
}

TEST_F(ScriptTest, BadLineIsAnErrorNamingItsLine) {
  struct Case {
    std::string text;
    int line;
    std::string fragment;
  };
  const std::vector<Case> cases = {
      {"abc tap 1 2", 1, "time"},
      {"# fine\n-5 tap 1 2", 2, "time"},
      {"12ms tap 1 2", 1, "time"},
      {"nan tap 1 2", 1, "time"},
      {"inf tap 1 2", 1, "time"},
      {"1e400 quit", 1, "time"},
      {"100", 1, "verb"},
      {"100 jump 1 2", 1, "unknown verb \"jump\""},
      {"\n\n100 tap 1", 3, "takes 2"},
      {"100 tap 1 2 3", 1, "takes 2"},
      {"100 quit now", 1, "takes 0"},
      {"100 say", 1, "say"},
      {"100 tap one 2", 1, "numbers"},
      {"100 tap 1 2,5", 1, "numbers"},
      {"100 tap 0x10 2", 1, "numbers"},
      {"100 tap nan 2", 1, "numbers"},
      {"100 tap 1e39 2", 1, "numbers"},  // no float holds it
      {"100 tap 1 1e-50", 1, "numbers"},
      {"200 tap 1 2\n# then\n100 tap 1 2", 3, "backwards"},
      {"1e103 quit\n200 quit", 2, "after 1e+103"},  // a time no integer holds
      {"100 " + std::string(100000, 'w'), 1, "(100000 bytes)"},
  };
  for (const auto& c : cases) {
    // Each case parses into its own copy, which brings the registered verbs along but no lines or
    // error state from the case before.
    engine::Script fresh = script;
    std::string error;
    EXPECT_FALSE(fresh.parse(c.text, "bad.script", &error)) << c.text;
    const std::string where = "bad.script:" + std::to_string(c.line) + ": ";
    // rfind with position 0 can match only at the start, so this checks that the message begins
    // with the file name and line.
    EXPECT_EQ(error.rfind(where, 0), 0u) << c.text << " gave: " << error;
    EXPECT_NE(error.find(c.fragment), std::string::npos) << c.text << " gave: " << error;
  }
}

TEST_F(ScriptTest, UnusualButFiniteNumbersAreReadWithoutThrowing) {
  // Times and coordinates at the edges of what a double or float holds.
  std::string error;
  // 1e-310 is a subnormal double, which some library conversions report as out of range; 3.4e38
  // lies just under the largest float. The times still rise, and both are due by 1 ms.
  ASSERT_TRUE(script.parse("1e-310 tap -0 3.4e38\n1e-300 tap 1e-30 0.0000001\n", "edge.script", &error)) << error;
  EXPECT_NO_THROW(runUntil(1));
  EXPECT_EQ(log.size(), 2u);
}

TEST_F(ScriptTest, ScriptThatCannotBeReadIsAnErrorNamingIt) {
  TempDir dir;
  // The second path is a directory: it exists, but has no text to read.
  for (const auto& file : {dir / "missing.script", dir.path()}) {
    std::string error;
    EXPECT_FALSE(script.load(file, &error)) << file;
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
  }
}

TEST(ScriptOnTheEngine, ScriptedFingerEventsReachTheGameInTheirFrames) {
  // SDL reads these when it initialises, so they must be set before the engine starts. The dummy
  // drivers need no display or sound device.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  TempDir dir;
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before loadScript reads it.
  std::ofstream(dir / "run.script") << "0 down 10 20\n100 move 30 40\n200 up 30 40\n250 tap 5 6\n300 quit\n";
  engine::Options options;
  options.headless = true;
  options.dataDir = dir / "data";
  options.resources = VIMBREL_SOURCE_RESOURCES;
  options.script = dir / "run.script";
  engine::Engine engine(options);
  std::string error;
  ASSERT_TRUE(engine.start(&error)) << error;
  ASSERT_TRUE(engine.loadScript(&error)) << error;

  std::vector<std::string> seen;
  // Added before the first frame, since the finger goes down at 0 ms and is expected in frame 0.
  // The lambda holds seen and engine by reference.
  engine.input().addScreenListener([&](const engine::TouchEvent& e) {
    seen.push_back(std::to_string(engine.clock().frame()) + " " + engine::phaseName(e.phase) + " " +
                   std::to_string(static_cast<int>(e.x)) + "," + std::to_string(static_cast<int>(e.y)));
    return true;
  });
  while (!engine.quitting() && engine.clock().frame() < 100) engine.runFrame();
  // At 60 frames a second a frame lasts about 16.67 ms, so 100 ms falls in frame 6, 200 in 12 and
  // 250 in 15. A tap gives both its began and its ended event in one frame.
  EXPECT_EQ(seen, (std::vector<std::string>{"0 began 10,20", "6 moved 30,40", "12 ended 30,40", "15 began 5,6",
                                            "15 ended 5,6"}));
  // The counter has already moved past the frame that quit. Had quit never arrived, the loop would
  // stop at its cap of 100 and this check would fail.
  EXPECT_EQ(engine.clock().frame(), 19);  // quit in frame 18 (300 ms)
}

// ---- The command line ---------------------------------------------------

struct GoodLine {
  std::vector<std::string> args;
  // Looks only at the options its case is about; the empty command line is the case that checks
  // defaults.
  std::function<bool(const engine::Options&)> holds;
};

TEST(Options, EachOptionIsRead) {
  using O = engine::Options;
  // The last case mixes flags with options that take a value, which shows that each value uses up
  // just one argument and parsing goes on after it.
  const std::vector<GoodLine> cases = {
      {{}, [](const O& o) { return !o.headless && !o.frames && o.dataDir.empty() && !o.scene && !o.debug &&
                                   o.platform == engine::Platform::Desktop && !o.help; }},
      {{"--headless"}, [](const O& o) { return o.headless; }},
      {{"--frames", "150"}, [](const O& o) { return o.frames == 150; }},
      {{"--frames", "0"}, [](const O& o) { return o.frames == 0; }},
      {{"--data-dir", "saves"}, [](const O& o) { return o.dataDir == "saves"; }},
      {{"--resources", "res"}, [](const O& o) { return o.resources == "res"; }},
      {{"--scene", "stages.level12"}, [](const O& o) { return o.scene == "stages.level12"; }},
      {{"--script", "a.script"}, [](const O& o) { return o.script == "a.script"; }},
      {{"--trace", "t.jsonl"}, [](const O& o) { return o.trace == "t.jsonl"; }},
      {{"--screenshot", "out.png"}, [](const O& o) { return o.screenshot == "out.png"; }},
      {{"--debug"}, [](const O& o) { return o.debug; }},
      {{"--size", "480x360"}, [](const O& o) { return o.size == engine::PixelSize{480, 360}; }},
      {{"--platform", "ios"}, [](const O& o) { return o.platform == engine::Platform::Ios; }},
      {{"--platform", "android"}, [](const O& o) { return o.platform == engine::Platform::Android; }},
      {{"--platform", "desktop"}, [](const O& o) { return o.platform == engine::Platform::Desktop; }},
      {{"--platform", "web"}, [](const O& o) { return o.platform == engine::Platform::Web; }},
      {{"--help"}, [](const O& o) { return o.help; }},
      {{"-h"}, [](const O& o) { return o.help; }},
      {{"--version"}, [](const O& o) { return o.version && !o.help; }},
      {{"--headless", "--frames", "5", "--scene", "mainMenu", "--debug"},
       [](const O& o) { return o.headless && o.frames == 5 && o.scene == "mainMenu" && o.debug; }},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    const auto parsed = engine::parseOptions(c.args);
    // An empty error means the line was accepted. Both checks are EXPECTs, so one failing case
    // does not hide the others.
    EXPECT_EQ(parsed.error, "") << line;
    EXPECT_TRUE(c.holds(parsed.options)) << line;
  }
}

TEST(Options, BadCommandLineIsAMessageNamingWhatIsWrong) {
  struct BadLine {
    std::vector<std::string> args;
    std::string fragment;
  };
  // In "--trace --headless" the second option is not taken as the value of the first. Twenty nines
  // exceed even a 64-bit integer. Platform names are case-sensitive: "iOS" fails where "ios" is
  // accepted above.
  const std::vector<BadLine> cases = {
      {{"--bogus"}, "unknown option \"--bogus\""},
      {{"--headless", "level12"}, "unknown option \"level12\""},
      {{"--frames"}, "--frames needs a value"},
      {{"--scene"}, "--scene needs a value"},
      {{"--trace", "--headless"}, "--trace needs a value"},
      {{"--frames", "ten"}, "--frames"},
      {{"--frames", "-1"}, "--frames"},
      {{"--frames", "10x"}, "--frames"},
      {{"--frames", ""}, "--frames"},
      {{"--frames", "99999999999999999999"}, "--frames"},
      {{"--platform", "pc"}, "--platform"},
      {{"--size", "480"}, "--size"},
      {{"--size", "0x360"}, "--size"},
      {{"--size", "480x-3"}, "--size"},
      {{"--size", "480x360x2"}, "--size"},
      {{"--platform", "iOS"}, "--platform"},
  };
  for (const auto& c : cases) {
    const auto parsed = engine::parseOptions(c.args);
    // Only the second argument is guarded by a size check, so every case needs at least one
    // argument.
    EXPECT_NE(parsed.error.find(c.fragment), std::string::npos)
        << c.args[0] << (c.args.size() > 1 ? " " + c.args[1] : "") << " gave: \"" << parsed.error << "\"";
  }
}

}  // namespace
