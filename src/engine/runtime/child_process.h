// A program run beside the game (the level tool), whose output is read a
// little every frame so the game never waits on it. The arguments go to the
// program as they are, with no shell between: nothing in them is interpreted.
// The program is stopped when its handle goes, so it cannot outlive what
// started it.
// Depends on: POSIX (in the .cpp only).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class ChildProcess final {
 public:
  /// Starts `program`; null, with `error` saying why, when it cannot.
  static std::unique_ptr<ChildProcess> start(const std::filesystem::path& program,
                                             const std::vector<std::string>& arguments, std::string* error);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  /// Reads what the program has written (its output and its errors) without
  /// waiting; true once it has ended, and from then on.
  bool poll();
  /// Waits for the program to end, reading its output meanwhile.
  void wait();
  /// Everything it wrote so far.
  const std::string& output() const { return output_; }
  /// Its exit status once it has ended; -1 when it was ended by a signal.
  int status() const { return status_; }

 private:
  ChildProcess(int pid, int pipe) : pid_(pid), pipe_(pipe) {}

  int pid_ = -1;
  int pipe_ = -1;
  bool ended_ = false;
  int status_ = -1;
  std::string output_;
};

}  // namespace engine
