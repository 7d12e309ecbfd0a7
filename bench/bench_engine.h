// What the benchmarks share: a headless engine over the shipped resources,
// with a data folder of its own that goes when it does.
#pragma once

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

#include "engine/runtime/engine.h"

namespace bench {

inline std::filesystem::path freshDataDir() {
  std::random_device rd;
  auto dir = std::filesystem::temp_directory_path() / ("vimbrel-bench-" + std::to_string(rd()));
  std::filesystem::create_directories(dir);
  return dir;
}

struct HeadlessEngine {
  std::filesystem::path dir = freshDataDir();
  engine::Engine engine{[this] {
    engine::Options o;
    o.headless = true;
    o.dataDir = dir;
    o.resources = VIMBREL_SOURCE_RESOURCES;
    return o;
  }()};
  HeadlessEngine() {
    std::string error;
    if (!engine.start(&error)) throw std::runtime_error(error);
  }
  ~HeadlessEngine() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  HeadlessEngine(const HeadlessEngine&) = delete;
  HeadlessEngine& operator=(const HeadlessEngine&) = delete;
};

}  // namespace bench
