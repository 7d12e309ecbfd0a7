// The scene manager on a headless engine: every entry makes a fresh scene,
// leaving a scene takes everything it started with it, a change asked for in
// a handler waits for the end of the frame, and bad names or broken scenes
// are diagnostics, not crashes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/display/display.h"
#include "engine/input/input.h"
#include "engine/runtime/engine.h"
#include "support.h"

namespace {

using testing_support::headlessIn;
using testing_support::TempDir;

/// A scene that counts its entries and runs `build` on its new group.
class ProbeScene final : public engine::Scene {
 public:
  using Build = std::function<void(engine::Engine&, engine::Group&)>;
  ProbeScene(engine::Engine& engine, Build build) : engine_(engine), build_(std::move(build)) {}
  // The build step runs before the group is handed back, so when it throws, the scene manager
  // never receives the group and still has to clear away what was built.
  engine::Group& newScene() override {
    engine::Group& group = engine_.display().newGroup();
    if (build_) build_(engine_, group);
    return group;
  }

 private:
  engine::Engine& engine_;
  Build build_;
};

class SceneManagerTest : public ::testing::Test {
 protected:
  SceneManagerTest() {
    // SDL's dummy drivers need neither a screen nor a sound device. They are chosen before
    // start().
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    engine.trace().keepInMemory(true);
    std::string error;
    started = engine.start(&error);
    // A fatal assertion cannot be used in a constructor, so the outcome is kept in `started` and
    // the tests assert it themselves.
    EXPECT_TRUE(started) << error;
    probe("a");
    probe("b");
  }

  /// Registers a probe scene under this name; `build` runs on each entry.
  void probe(const std::string& name, ProbeScene::Build build = nullptr) {
    // The factory runs once for each entry, so the counter tells a newly made scene from a reused
    // one. The name and the build step are captured by copy because they outlive this call.
    engine.scenes().registerScene(name, [this, name, build] {
      ++constructions[name];
      return std::make_unique<ProbeScene>(engine, build);
    });
  }
  void enter(const std::string& name) {
    // gotoScene() only asks for the change; the frame that follows carries it out at its end.
    engine.scenes().gotoScene(name);
    engine.runFrame();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.runFrame();
  }
  std::vector<std::string> sceneTrace() {
    std::vector<std::string> names;
    for (const auto& e : engine.trace().eventsOfType("scene")) names.push_back(e["name"]);
    return names;
  }
  std::vector<std::string> errors() {
    std::vector<std::string> messages;
    for (const auto& e : engine.trace().eventsOfType("error")) messages.push_back(e["message"]);
    return messages;
  }

  // Declared before the engine, whose options are made from it, and therefore removed only after
  // the engine is gone.
  TempDir dir;
  engine::Engine engine{headlessIn(dir)};
  bool started = false;
  std::map<std::string, int> constructions;
  std::vector<std::string> log;
};

TEST_F(SceneManagerTest, EveryEntryMakesAFreshSceneObjectAndATraceEvent) {
  ASSERT_TRUE(started);
  // The second "a" enters the scene that is already current, which must still build a new object
  // and write another event.
  for (const std::string name : {"a", "a", "b", "a"}) enter(name);
  EXPECT_EQ(constructions["a"], 3);
  EXPECT_EQ(constructions["b"], 1);
  EXPECT_EQ(sceneTrace(), (std::vector<std::string>{"a", "a", "b", "a"}));
  EXPECT_EQ(engine.scenes().currentName(), "a");
  EXPECT_NE(engine.scenes().current(), nullptr);
  // Only the current scene's group is on the stage.
  ASSERT_NE(engine.scenes().currentGroup(), nullptr);
  EXPECT_EQ(engine.display().stage().numChildren(), 1u);
  EXPECT_EQ(engine.display().stage().children()[0].get(), engine.scenes().currentGroup());
}

TEST_F(SceneManagerTest, LeavingASceneRemovesItsGroupAndCancelsWhatItStarted) {
  ASSERT_TRUE(started);
  int framesSeen = 0;
  engine::Handle<engine::DisplayObject> piece;
  engine::Handle<engine::Group> group;
  // Starts one thing of each kind a scene can leave running. Handles are kept instead of pointers
  // because they can be asked whether their object still exists.
  probe("busy", [&](engine::Engine& e, engine::Group& g) {
    group = g.groupHandle();
    engine::Rect& rect = e.display().newRect(g, 0, 0, 10, 10);
    piece = rect.handle();
    e.timers().after(500, [&] { log.push_back("scene timer"); });
    // Due at the same moment as the timer above, so only the lifetime decides which of the two
    // still fires after the scene is left.
    e.timers().after(500, [&] { log.push_back("run-wide timer"); }, engine::Lifetime::Run);
    engine::TransitionDef slide;
    slide.x = 100;
    slide.timeMs = 500;
    slide.onComplete = [&] { log.push_back("transition"); };
    e.transitions().to(rect, slide);
    e.frameListeners().add([&] { ++framesSeen; });
    e.input().addScreenListener([&](const engine::TouchEvent&) {
      log.push_back("screen");
      return true;
    });
  });
  enter("busy");
  frames(9);
  // The scene is built at the end of its entry frame, so the listener first runs one frame later:
  // nine more frames give nine calls.
  EXPECT_EQ(framesSeen, 9);
  enter("b");

  EXPECT_FALSE(group.alive());
  EXPECT_FALSE(piece.alive());
  engine.input().push(engine::TouchPhase::Began, 10, 10);
  // Sixty frames are a second, well past the 500 ms at which the timers and the transition would
  // have finished.
  frames(60);
  EXPECT_EQ(framesSeen, 10);  // it ran in the frame of the change, before it
  EXPECT_EQ(log, std::vector<std::string>{"run-wide timer"});
  EXPECT_EQ(engine.timers().count(), 0u);
  EXPECT_EQ(engine.transitions().count(), 0u);
  EXPECT_EQ(engine.frameListeners().count(), 0u);
}

TEST_F(SceneManagerTest, ChangeAskedForInAHandlerHappensAtTheEndOfTheFrame) {
  ASSERT_TRUE(started);
  std::vector<std::string> seen;
  int thenCalls = 0;
  probe("leaving", [&](engine::Engine& e, engine::Group&) {
    e.timers().after(100, [&] {
      // The name read after this call is still "leaving", which shows that asking for a change
      // does not carry it out.
      e.scenes().gotoScene("b", [&] {
        ++thenCalls;
        seen.push_back("then in " + e.scenes().currentName());
      });
      seen.push_back("timer in " + e.scenes().currentName());
    });
    e.frameListeners().add([&] {
      if (e.scenes().changePending()) seen.push_back("listener in " + e.scenes().currentName());
    });
  });
  enter("leaving");
  frames(5);
  EXPECT_EQ(engine.scenes().currentName(), "leaving");
  frames(1);  // frame 6: the timer asks, the listener still runs, then the change
  // The order within the frame is timers, frame listeners, scene change, and then the function
  // given to gotoScene(), which already sees the new scene.
  EXPECT_EQ(seen, (std::vector<std::string>{"timer in leaving", "listener in leaving", "then in b"}));
  EXPECT_EQ(engine.scenes().currentName(), "b");
  EXPECT_FALSE(engine.scenes().changePending());
  frames(10);
  // Ten further frames show that the function is called once and not kept for later changes.
  EXPECT_EQ(thenCalls, 1);
  const auto scenes = engine.trace().eventsOfType("scene");
  ASSERT_EQ(scenes.size(), 2u);
  EXPECT_EQ(scenes[1]["name"], "b");
  EXPECT_EQ(scenes[1]["ms"], 100);
}

TEST_F(SceneManagerTest, UnknownSceneIsADiagnosticAndNoChange) {
  ASSERT_TRUE(started);
  enter("a");
  engine.scenes().gotoScene("nowhere");
  // An unknown name is refused when it is asked for, so nothing is left pending.
  EXPECT_FALSE(engine.scenes().changePending());
  frames(3);
  EXPECT_EQ(engine.scenes().currentName(), "a");
  EXPECT_EQ(constructions["a"], 1);
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_NE(errors()[0].find("\"nowhere\""), std::string::npos) << errors()[0];

  // A change already asked for still happens.
  engine.scenes().gotoScene("b");
  // The refused request must not replace or cancel the pending change to "b".
  engine.scenes().gotoScene("nowhere");
  frames(1);
  EXPECT_EQ(engine.scenes().currentName(), "b");
  EXPECT_EQ(sceneTrace(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(SceneManagerTest, BrokenSceneIsADiagnosticAndLeavesNothingBehind) {
  ASSERT_TRUE(started);
  // One fails in its constructor after starting a timer on itself, one while
  // building its group.
  struct FailsOnEntry final : engine::Scene {
    explicit FailsOnEntry(engine::Engine& e) {
      // The callbacks capture an object whose constructor is about to throw. Its memory is then
      // released, so the manager has to cancel both before they can run on it.
      e.timers().after(100, [this] { ++fired; });
      e.frameListeners().add([this] { ++fired; });
      throw std::runtime_error("bad level data");
    }
    engine::Group& newScene() override { throw std::logic_error("not reached"); }
    int fired = 0;
  };
  engine.scenes().registerScene("failsOnEntry", [this] { return std::make_unique<FailsOnEntry>(engine); });
  probe("failsBuilding", [&](engine::Engine& e, engine::Group& g) {
    e.display().newRect(g, 0, 0, 10, 10);
    // Put on the stage itself and not in the scene's group, so removing the group would not be
    // enough to clear it.
    e.display().newRect(e.display().stage(), 0, 0, 10, 10);
    e.timers().after(100, [&] { log.push_back("timer of the broken scene"); });
    throw std::runtime_error("no such piece");
  });

  for (const std::string name : {"failsOnEntry", "failsBuilding"}) {
    // Each round begins from a working scene, so the failing entry also has a scene to leave.
    enter("a");
    const std::size_t errorsBefore = errors().size();
    enter(name);
    frames(20);
    ASSERT_EQ(errors().size(), errorsBefore + 1) << name;
    const std::string message = errors().back();
    EXPECT_NE(message.find(name), std::string::npos) << message;
    // The entry is traced even though the scene could not be built.
    EXPECT_EQ(sceneTrace().back(), name);
    EXPECT_EQ(engine.display().stage().numChildren(), 0u) << name << ": what it built is gone";
    EXPECT_EQ(engine.timers().count(), 0u) << name;
    EXPECT_EQ(engine.frameListeners().count(), 0u) << name;
  }
  EXPECT_TRUE(log.empty());

  // The game goes on.
  enter("b");
  EXPECT_EQ(engine.scenes().currentName(), "b");
  EXPECT_EQ(engine.display().stage().numChildren(), 1u);
}

TEST_F(SceneManagerTest, RunWideThingsStartedBeforeTheFirstSceneSurviveEnteringIt) {
  ASSERT_TRUE(started);
  engine.timers().after(500, [&] { log.push_back("run-wide timer"); }, engine::Lifetime::Run);
  int listenerFrames = 0;
  // Both are started with no scene entered yet; the clearing done on the first entry must spare
  // what has the run's lifetime.
  engine.frameListeners().add([&] { ++listenerFrames; }, engine::Lifetime::Run);
  enter("a");
  frames(40);
  EXPECT_EQ(log, std::vector<std::string>{"run-wide timer"});
  // One frame for the entry and forty after it. The listener was added before the entry, so it
  // runs in that frame too.
  EXPECT_EQ(listenerFrames, 41);
}

// Does without the fixture, whose engine is expected to start.
TEST(SceneManagerShutdown, EngineThatCouldNotStartShutsDownCleanly) {
  TempDir dir;
  // A plain file under the name of the data folder keeps the folder from being created. The stream
  // is a temporary, so the file is closed before the engine looks at it.
  std::ofstream(dir / "data") << "a file where the data folder should be";
  std::string error;
  {
    engine::Engine engine(headlessIn(dir));
    EXPECT_FALSE(engine.start(&error));
  }  // the engine, and its scene manager, go here
  EXPECT_NE(error.find("data folder"), std::string::npos) << error;
}

}  // namespace
