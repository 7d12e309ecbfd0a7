// The design file as the game reads it, level 1 built from it, and 120
// frames of play: no crash, no hang, and every object stays at a finite place.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <unistd.h>
#include <string>

#include "app/game.h"
#include "engine/display/display.h"
#include "engine/runtime/engine.h"
#include "play/level_catalogue.h"
#include "play/level_design.h"
#include "top/scenes.h"

namespace {

struct Run {
  engine::Engine engine;
  std::unique_ptr<vimbrel::Game> gamePtr;

  static engine::Options options() {
    engine::Options o;
    o.headless = true;
    o.dataDir = std::filesystem::temp_directory_path() / ("vimbrel-design-fuzz-" + std::to_string(::getpid()));
    o.resources = VIMBREL_SOURCE_RESOURCES;
    return o;
  }
  Run() : engine(options()) {
    std::string error;
    if (!engine.start(&error)) std::abort();
    gamePtr = std::make_unique<vimbrel::Game>(engine);  // the game needs a started engine
    vimbrel::registerScenes(*gamePtr);
    gamePtr->programEntry();
    engine.scenes().carryOut();
  }
};

bool everyPlaceFinite(const engine::DisplayObject& object) {
  if (!std::isfinite(object.x()) || !std::isfinite(object.y()) || !std::isfinite(object.rotation())) return false;
  if (object.kind() != engine::DisplayObject::Kind::Group) return true;
  for (const auto& child : static_cast<const engine::Group&>(object).children()) {
    if (!everyPlaceFinite(*child)) return false;
  }
  return true;
}

}  // namespace

// The run's data folder goes when the process ends.
struct DataFolder {
  ~DataFolder() {
    std::error_code ec;
    std::filesystem::remove_all(Run::options().dataDir, ec);
  }
};

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const DataFolder folder;
  static Run* run = new Run();
  const auto file = run->engine.folders().document(vimbrel::kDesignFileName);
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                 static_cast<std::streamsize>(size));
  auto& scenes = run->engine.scenes();
  scenes.gotoScene(vimbrel::levelSceneName(1));
  scenes.carryOut();
  // As a press of the start button does, without its sound: the pieces move.
  run->engine.transitions().resumeAll();
  run->engine.physics().start();
  run->gamePtr->started = true;
  for (int frame = 0; frame < 120; ++frame) run->engine.runFrame();
  if (!everyPlaceFinite(run->engine.display().stage())) std::abort();
  scenes.gotoScene("levelRestart");
  scenes.carryOut();
  return 0;
}
