/*
 * Keeps the number of the latest stop signal in one flag, which the handler writes and the run
 * polls.
 */
#include "engine/runtime/stop_signal.h"

#include <csignal>

namespace engine {
namespace {

// The type guarantees that a handler's store is never seen half done.
volatile std::sig_atomic_t gStopSignal = 0;

extern "C" void onStopSignal(int signal) {
  gStopSignal = signal;
}

}  // namespace

void installStopSignals() {
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int stopSignal() {
  return gStopSignal;
}

void clearStopSignal() {
  gStopSignal = 0;
}

}  // namespace engine
