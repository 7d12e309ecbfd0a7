#include "pool.h"

#include "engine/runtime/stop_signal.h"
#include "shared_with_workers.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <thread>

namespace vimbrel::levels {
namespace {

// One attempt's result as it crosses from a worker to the tool: plain data
// in memory that both processes share.
struct Slot {
  enum State : int { Waiting, Done, Failed };
  int state = Waiting;
  int result = 0;  // 0 none, 1 "COMPLETE", 2 "TRY AGAIN"
  bool chosen = true;
  bool rested = false;
  double ms = 0;
  double restMs = 0;
  std::uint64_t digest = 0;
  int strikeCount = 0, blockedCount = 0;
  Strike strikes[kMaxMen];
  Strike blocked[kMaxMen];
  char error[160] = {};
};

void store(const Attempt& attempt, Slot& slot) {
  slot.result = attempt.result == "COMPLETE" ? 1 : attempt.result == "TRY AGAIN" ? 2 : 0;
  slot.chosen = attempt.chosen;
  slot.ms = attempt.ms;
  slot.rested = attempt.restMs.has_value();
  slot.restMs = attempt.restMs.value_or(0);
  slot.digest = attempt.digest;
  slot.strikeCount = static_cast<int>(std::min<std::size_t>(attempt.strikes.size(), kMaxMen));
  std::copy_n(attempt.strikes.begin(), slot.strikeCount, slot.strikes);
  slot.blockedCount = static_cast<int>(std::min<std::size_t>(attempt.blocked.size(), kMaxMen));
  std::copy_n(attempt.blocked.begin(), slot.blockedCount, slot.blocked);
  slot.state = Slot::Done;
}

Attempt load(const Slot& slot) {
  Attempt attempt;
  attempt.result = slot.result == 1 ? "COMPLETE" : slot.result == 2 ? "TRY AGAIN" : "";
  attempt.chosen = slot.chosen;
  attempt.ms = slot.ms;
  if (slot.rested) attempt.restMs = slot.restMs;
  attempt.digest = slot.digest;
  attempt.strikes.assign(slot.strikes, slot.strikes + slot.strikeCount);
  attempt.blocked.assign(slot.blocked, slot.blocked + slot.blockedCount);
  return attempt;
}

// The counter of the next attempt and every attempt's slot, in memory that
// the tool and its workers share; unmapped when the round is over.
struct SharedSlots {
  explicit SharedSlots(std::size_t jobs) : slots(jobs) {}
  bool ok() const { return next.ok() && slots.ok(); }
  NextJob next;
  SharedWithWorkers<Slot> slots;
};

// A worker: takes the next attempt until none is left, and ends. A stop
// signal ends it between attempts; the tool then says it was stopped.
[[noreturn]] void work(const std::filesystem::path& resources, const std::vector<Job>& jobs, SharedSlots& shared) {
  std::string openError;
  auto runner = ForecastRunner::open(resources, &openError);
  for (std::size_t i = shared.next.take(); i < jobs.size() && !engine::stopRequested(); i = shared.next.take()) {
    Slot& slot = shared.slots[i];
    if (!runner) {
      slot.state = Slot::Failed;
      std::strncpy(slot.error, openError.c_str(), sizeof(slot.error) - 1);
      continue;
    }
    const Job& job = jobs[i];
    store(runner->play(*job.record, job.level, job.forecast, job.options), slot);
  }
  runner.reset();
  ::_exit(0);
}

// Waits until every worker has ended; false, with a message, when one died.
// A stop sent to the tool alone reaches the workers too, once: the tool
// looks for one every few milliseconds while it waits, so a stop that came
// while the workers were being started is not missed either.
bool waitFor(const std::vector<pid_t>& children, std::string* error) {
  bool ok = true;
  bool forwarded = false;
  std::vector<bool> reaped(children.size(), false);
  for (std::size_t left = children.size(); left > 0;) {
    if (engine::stopRequested() && !forwarded) {
      forwarded = true;
      for (pid_t child : children) ::kill(child, SIGTERM);
    }
    for (std::size_t c = 0; c < children.size(); ++c) {
      int status = 0;
      if (reaped[c] || ::waitpid(children[c], &status, WNOHANG) != children[c]) continue;
      reaped[c] = true;
      --left;
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ok = false;
        *error = "a worker stopped before its attempts were played";
      }
    }
    if (left > 0) ::usleep(5000);
  }
  return ok;
}

// The results in the order of the jobs; false, with a message, when one is missing.
bool collect(SharedSlots& shared, std::size_t jobs, std::vector<Attempt>& results, std::string* error) {
  for (std::size_t i = 0; i < jobs; ++i) {
    const Slot& slot = shared.slots[i];
    if (slot.state == Slot::Failed) {
      *error = slot.error;
      return false;
    }
    if (slot.state != Slot::Done) {
      *error = "an attempt was never played";
      return false;
    }
    results.push_back(load(slot));
  }
  return true;
}

}  // namespace

Pool::Pool(std::filesystem::path resources, int workers) : resources_(std::move(resources)) {
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  workers_ = workers > 0 ? workers : cores;
}

bool Pool::playHere(const std::vector<Job>& jobs, std::vector<Attempt>& results, std::string* error) {
  auto runner = ForecastRunner::open(resources_, error);
  if (!runner) return false;
  results.clear();
  for (const Job& job : jobs) {
    if (engine::stopRequested()) {
      *error = "stopped by a signal before every attempt was played";
      return false;
    }
    results.push_back(runner->play(*job.record, job.level, job.forecast, job.options));
  }
  return true;
}

bool Pool::play(const std::vector<Job>& jobs, std::vector<Attempt>& results, std::string* error) {
  const int workers = std::min<int>(workers_, static_cast<int>(jobs.size()));
  if (workers <= 1) return playHere(jobs, results, error);
  SharedSlots shared(jobs.size());
  if (!shared.ok()) {
    *error = std::string("cannot share memory with the workers: ") + std::strerror(errno);
    return false;
  }
  std::vector<pid_t> children;
  for (int w = 0; w < workers; ++w) {
    const pid_t pid = ::fork();
    if (pid == 0) work(resources_, jobs, shared);
    if (pid < 0) {
      *error = std::string("cannot start a worker: ") + std::strerror(errno);
      break;
    }
    children.push_back(pid);
  }
  bool ok = error->empty();
  if (!waitFor(children, error)) ok = false;
  if (engine::stopRequested()) {
    *error = "stopped by a signal before every attempt was played";
    ok = false;
  }
  results.clear();
  return ok && collect(shared, jobs.size(), results, error);
}

}  // namespace vimbrel::levels
