// The layer rules of the house, on small made-up sets of include lines: the
// real tree is checked by House.IncludesFollowTheLayers.
#include "include_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using include_map::Include;

// Feeds hand-written include records to the include_map functions and compares the folders,
// layers, fault messages and graph text that come back; no source file is read. Every record
// carries line number 3, which is why the expected messages contain ":3:". The angled flag tells
// an include in angle brackets from a quoted one, and so a library from a file of the tree.
Include inc(std::string from, std::string to, bool angled = false) {
  return {.from = std::move(from), .to = std::move(to), .line = 3, .angled = angled};
}

// Each subfolder of engine is a folder of its own, yet all share layer 0. A file with no folder,
// such as main.cpp, counts as top, and an unknown folder gets layer -1. Editor and screens share
// layer 4, so neither is above the other.
TEST(IncludeMapTest, FolderAndLayerOfAFile) {
  struct Case {
    const char* path;
    const char* folder;
    int layer;
  };
  for (const Case& c :
       {Case{"engine/display/display.h", "engine/display", 0}, Case{"engine/engine.h", "engine", 0},
        Case{"app/game.h", "app", 1}, Case{"services/ads.cpp", "services", 2},
        Case{"play/add_object.h", "play", 3}, Case{"editor/inspector.cpp", "editor", 4},
        Case{"screens/tips.cpp", "screens", 4}, Case{"top/scenes.cpp", "top", 5},
        Case{"main.cpp", "top", 5}, Case{"extras/thing.h", "extras", -1}}) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(include_map::folderOf(c.path), c.folder);
    EXPECT_EQ(include_map::layerOf(include_map::folderOf(c.path)), c.layer);
  }
}

// An include may go down or stay level: play (3) may include app (1), but app including play is a
// fault. Two folders of one layer may include each other only one way, since both ways make a
// circle.
TEST(IncludeMapTest, NamesEveryBreakOfTheLayers) {
  struct Case {
    const char* name;
    std::vector<Include> includes;
    std::vector<std::string> faults;
  };
  // In the circle cases no include goes up a layer, so only the search for circles can find them.
  // The circle of three names its folders in alphabetical order, not in the order of the includes,
  // and leaves out engine/trace, which is included but leads nowhere back. An unknown folder is
  // reported without a line number when it holds the including file, and with one when it holds
  // the included file.
  const std::vector<Case> cases{
      {"down and sideways in order",
       {inc("top/scenes.cpp", "screens/tips.h"), inc("screens/tips.cpp", "play/add_menu.h"),
        inc("play/add_menu.cpp", "services/ultimate_interactions.h"),
        inc("services/ads.cpp", "app/game.h"), inc("app/game.h", "engine/display/handle.h"),
        inc("engine/display/display.cpp", "engine/trace/trace.h"),
        inc("app/game.h", "nlohmann/json.hpp", true),
        inc("engine/display/display.cpp", "SDL.h", true)},
       {}},
      {"the shared state includes a module",
       {inc("app/game.h", "play/add_object.h")},
       {"app/game.h:3: app includes \"play/add_object.h\" of the higher layer play"}},
      {"the engine includes the game",
       {inc("engine/alert/alert.cpp", "app/game.h")},
       {"engine/alert/alert.cpp:3: engine/alert includes \"app/game.h\" of the higher layer app"}},
      {"a module includes the top",
       {inc("play/forecast.cpp", "top/scenes.h")},
       {"play/forecast.cpp:3: play includes \"top/scenes.h\" of the higher layer top"}},
      {"folders of one layer in a circle",
       {inc("editor/a.cpp", "screens/b.h"), inc("screens/b.cpp", "editor/a.h")},
       {"these folders include each other in a circle: editor, screens"}},
      {"engine folders in a circle of three",
       {inc("engine/scene/s.cpp", "engine/runtime/engine.h"),
        inc("engine/runtime/engine.h", "engine/time/timers.h"),
        inc("engine/time/timers.cpp", "engine/scene/s.h"),
        inc("engine/time/timers.cpp", "engine/trace/trace.h")},
       {"these folders include each other in a circle: engine/runtime, engine/scene, engine/time"}},
      {"the game sees a library only the engine may",
       {inc("play/piece_bodies.cpp", "box2d/box2d.h", true),
        inc("screens/tips.cpp", "SDL_ttf.h", true)},
       {"play/piece_bodies.cpp:3: the game includes <box2d/box2d.h>, which only the engine may see",
        "screens/tips.cpp:3: the game includes <SDL_ttf.h>, which only the engine may see"}},
      {"a folder the house does not know",
       {inc("extras/x.cpp", "app/game.h"), inc("play/p.cpp", "misc/m.h")},
       {"extras/x.cpp: the folder \"extras\" has no layer",
        "play/p.cpp:3: \"misc/m.h\" is in the folder \"misc\", which has no layer"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Whole lists are compared, so a missing, extra, reordered or reworded message fails the case;
    // an empty list means no fault at all.
    EXPECT_EQ(include_map::faults(c.includes), c.faults);
  }
}

// Files are merged into their folders: a.cpp and b.cpp of play both include app/game.h, which
// gives one edge labelled 2. The single include from app up to play is drawn in red.
TEST(IncludeMapTest, TheGraphCountsLinesAndMarksAnUpwardInclude) {
  const std::string dot =
      include_map::dotGraph({inc("play/a.cpp", "app/game.h"), inc("play/b.cpp", "app/game.h"),
                             inc("app/game.h", "play/a.h"), inc("play/a.cpp", "play/a.h")});
  EXPECT_NE(dot.find("\"play\" -> \"app\" [label=\"2\"];"), std::string::npos) << dot;
  EXPECT_NE(dot.find("\"app\" -> \"play\" [label=\"1\", color=red, fontcolor=red, penwidth=2];"),
            std::string::npos)
      << dot;
  // An include within one folder, here a.cpp of a.h, draws no edge, so no folder points at itself.
  EXPECT_EQ(dot.find("\"play\" -> \"play\""), std::string::npos) << dot;
}

}  // namespace
