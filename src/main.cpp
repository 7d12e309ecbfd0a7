// The program entry: options, the engine, the game, the frames.
#include <iostream>
#include <string>
#include <vector>

#include "app/game.h"
#include "engine/runtime/engine.h"
#include "top/scenes.h"

// Takes the program from its arguments to the engine's exit code. Bad options, a script that does
// not load and an unknown scene return 2, a failed engine start 1; help and version return 0
// before an engine is made. Scenes are registered before the scene option is looked up.
int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const engine::ParsedOptions parsed = engine::parseOptions(args);
  if (!parsed.error.empty()) {
    std::cerr << "vimbrel: " << parsed.error << "\nRun 'vimbrel --help' to see the options.\n";
    return 2;
  }
  if (parsed.options.help) {
    std::cout << engine::usageText();
    return 0;
  }
  if (parsed.options.version) {
    std::cout << "vimbrel " << VIMBREL_VERSION << '\n';
    return 0;
  }

  engine::Options options = parsed.options;
  options.windowClass = vimbrel::kApplicationId;
  options.windowIcon = vimbrel::kWindowIcon;
  engine::Engine engine(options);
  std::string error;
  if (!engine.start(&error)) {
    std::cerr << "vimbrel: " << error << '\n';
    return 1;
  }
  vimbrel::Game game(engine);
  vimbrel::registerScenes(game);
  if (!engine.loadScript(&error)) {
    std::cerr << "vimbrel: " << error << '\n';
    return 2;
  }
  if (parsed.options.scene && !engine.scenes().has(*parsed.options.scene)) {
    std::cerr << "vimbrel: unknown scene \"" << *parsed.options.scene << "\"\n";
    return 2;
  }

  game.programEntry();
  engine.scenes().carryOut();
  // Requested after the game's own entry and carryOut, so the scene from the options is the last
  // one asked for before the frames run.
  if (parsed.options.scene) engine.scenes().gotoScene(*parsed.options.scene);
  return engine.run();
}
