// What the design targets share: one headless game for the whole fuzzing
// run, its diagnostics kept off the console (the fuzzer's own lines stay
// readable), and a data folder that goes when the process ends. Each input
// is written over the working design file, and level 1 is built from it as
// a level builds it.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "app/game.h"
#include "engine/display/display.h"
#include "engine/runtime/engine.h"
#include "engine/trace/trace.h"
#include "play/add_object.h"
#include "play/level_attempt.h"
#include "play/level_builder.h"
#include "play/level_design.h"
#include "top/scenes.h"

namespace fuzz_level {

// The data folder in memory where the machine has one: every level entry
// saves the progress record and the design file, and a flush to a disk
// would cost more than the rest of the run.
inline std::filesystem::path dataFolder(const char* name) {
  std::error_code ec;
  const std::filesystem::path shm = "/dev/shm";
  const std::filesystem::path base =
      std::filesystem::is_directory(shm, ec) ? shm : std::filesystem::temp_directory_path();
  return base / (std::string(name) + "-" + std::to_string(::getpid()));
}

class Run final {
 public:
  explicit Run(const char* name) : folder_(dataFolder(name)), engine_(options(folder_)) {
    engine_.trace().quietConsole(true);
    std::string error;
    if (!engine_.start(&error)) std::abort();
    game_ = std::make_unique<vimbrel::Game>(engine_);  // the game needs a started engine
    vimbrel::registerScenes(*game_);
    game_->programEntry();
    engine_.scenes().carryOut();
  }
  ~Run() {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  engine::Engine& engine() { return engine_; }
  vimbrel::Game& game() { return *game_; }

  /// Writes the input as the working design file.
  void writeDesign(const std::uint8_t* data, std::size_t size) {
    const auto file = engine_.folders().document(vimbrel::kDesignFileName);
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  /// What a level scene does with the design, without its progress
  /// bookkeeping (the record read and saved on every entry, which costs more
  /// than the rest): reads the table from the working file, takes level 1's
  /// record, says what the build changes, and builds the walls and the
  /// pieces, physics paused. The group built, or null when the table or the
  /// record cannot be used (each line of change is checked on the way).
  engine::Group* buildLevelOne() {
    vimbrel::Game& game = *game_;
    std::string error;
    game.levelDesign = vimbrel::loadLevelDesign(game, &error);
    if (game.levelDesign.is_null() && error.empty()) std::abort();  // a table not read always says why
    if (!game.levelDesign.is_object()) return nullptr;
    const auto record = game.levelDesign.find("level1");
    if (record == game.levelDesign.end() || !record->is_object()) return nullptr;
    for (const std::string& line : vimbrel::clampsOf(*record)) {
      if (line.empty() || line.size() > 400) std::abort();  // each change is said, briefly
    }
    game.started = false;
    game.attempt = std::make_shared<vimbrel::LevelAttempt>(1u, &game.saveTable.level(1));
    engine_.physics().pause();
    engine::Group& group = engine_.display().newGroup();
    engine::Group& editorLayer = engine_.display().newGroup(&group);
    game.addObject.walls(group);
    game.levelBuilder.addInspector(group, editorLayer, *record);
    return &group;
  }
  /// Removes what buildLevelOne built; one frame with physics paused lets
  /// what the pieces started (a see-saw's frame listener, a timer) find
  /// them gone and end.
  void removeLevel(engine::Group& group) {
    group.removeSelf();
    engine_.physics().pause();
    engine_.runFrame();
  }

 private:
  static engine::Options options(const std::filesystem::path& folder) {
    engine::Options o;
    o.headless = true;
    o.dataDir = folder;
    o.resources = VIMBREL_SOURCE_RESOURCES;
    return o;
  }

  std::filesystem::path folder_;
  engine::Engine engine_;
  std::unique_ptr<vimbrel::Game> game_;
};

/// The process's one run; made on first use and removed (with its data
/// folder) when the process ends.
inline Run& run(const char* name) {
  static Run shared(name);
  return shared;
}

inline bool everyPlaceFinite(const engine::DisplayObject& object) {
  if (!std::isfinite(object.x()) || !std::isfinite(object.y()) || !std::isfinite(object.rotation())) return false;
  if (object.kind() != engine::DisplayObject::Kind::Group) return true;
  for (const auto& child : static_cast<const engine::Group&>(object).children()) {
    if (!everyPlaceFinite(*child)) return false;
  }
  return true;
}

}  // namespace fuzz_level
