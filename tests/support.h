// Helpers the tests share: a temporary folder, a whole game on a headless
// engine, and running the real binary.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/game.h"
#include "engine/input/input.h"
#include "engine/runtime/engine.h"
#include "top/scenes.h"

namespace testing_support {

class TempDir final {
 public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("vimbrel-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::vector<nlohmann::json> readTrace(const std::filesystem::path& file) {
  std::vector<nlohmann::json> events;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) events.push_back(nlohmann::json::parse(line));
  }
  return events;
}

inline std::vector<nlohmann::json> ofType(const std::vector<nlohmann::json>& events, const std::string& type) {
  std::vector<nlohmann::json> out;
  for (const auto& e : events) {
    if (e.value("type", "") == type) out.push_back(e);
  }
  return out;
}

/// A headless engine's options with its data in `dir` and the shipped resources.
inline engine::Options headlessIn(const TempDir& dir) {
  engine::Options options;
  options.headless = true;
  options.dataDir = dir / "data";
  options.resources = VIMBREL_SOURCE_RESOURCES;
  return options;
}

/// A whole game on a headless engine with its own data folder.
class HeadlessGame {
 public:
  explicit HeadlessGame(engine::Options options = {}) : engine_(withDefaults(std::move(options), dir_)) {
    engine_.trace().keepInMemory(true);
    std::string error;
    started_ = engine_.start(&error);
    EXPECT_TRUE(started_) << error;
    game_ = std::make_unique<vimbrel::Game>(engine_);
    vimbrel::registerScenes(*game_);
  }

  /// Program entry and the first scene, as the program does it.
  void enter() {
    game_->programEntry();
    engine_.scenes().carryOut();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine_.runFrame();
  }
  /// One touch event at content x, y, then a frame to take it.
  void touch(engine::TouchPhase phase, float x, float y) {
    engine_.input().push(phase, x, y);
    frames(1);
  }
  void tap(float x, float y) {
    touch(engine::TouchPhase::Began, x, y);
    touch(engine::TouchPhase::Ended, x, y);
  }

  engine::Engine& engine() { return engine_; }
  vimbrel::Game& game() { return *game_; }
  const TempDir& dir() const { return dir_; }
  std::vector<nlohmann::json> events(const std::string& type) { return engine_.trace().eventsOfType(type); }

 private:
  static engine::Options withDefaults(engine::Options o, const TempDir& dir) {
    o.headless = true;
    if (o.dataDir.empty()) o.dataDir = dir / "data";
    if (o.resources.empty()) o.resources = VIMBREL_SOURCE_RESOURCES;
    return o;
  }

  TempDir dir_;
  engine::Engine engine_;
  std::unique_ptr<vimbrel::Game> game_;
  bool started_ = false;
};

/// Runs the game binary with these arguments; returns its exit status.
inline int runGame(const std::string& arguments, std::string* output = nullptr) {
  TempDir capture;
  const std::string command = std::string(VIMBREL_BINARY) + " " + arguments + " > " +
                              (capture / "out").string() + " 2>&1";
  const int status = std::system(command.c_str());
  if (output) *output = readFile(capture / "out");
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testing_support
