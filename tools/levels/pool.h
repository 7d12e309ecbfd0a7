// Plays many attempts on every core: each worker is a process of its own
// with its own headless game (one game a process, as the engine wants), and
// takes the next attempt as it finishes one. Results come back in the order
// of the jobs, the same whatever the number of workers.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "top/forecast_runner.h"

namespace vimbrel::levels {

struct Job {
  /// The design record played; it must outlive the call.
  const nlohmann::json* record = nullptr;
  int level = 1;
  Forecast forecast;
  PlayOptions options;
};

/// The most men a level can have for the tool: strikes beyond are dropped.
inline constexpr int kMaxMen = 24;

class Pool final {
 public:
  /// `workers` 0 means one a core.
  Pool(std::filesystem::path resources, int workers);
  /// Plays every job; false, with a message, when a worker could not start
  /// or died.
  bool play(const std::vector<Job>& jobs, std::vector<Attempt>& results, std::string* error);
  int workers() const { return workers_; }
  const std::filesystem::path& resources() const { return resources_; }

 private:
  bool playHere(const std::vector<Job>& jobs, std::vector<Attempt>& results, std::string* error);
  std::filesystem::path resources_;
  int workers_ = 1;
};

}  // namespace vimbrel::levels
