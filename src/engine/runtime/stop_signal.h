// Stopping a run from outside: SIGINT and SIGTERM ask the run to stop at the
// end of the frame under way, so a save in progress is finished first and
// nothing is left half-written. A second signal ends the process at once
// (the handler is reset after the first), for a run stuck in one frame.
// SDL's own handlers are turned off: they only queue a quit event, which a
// headless run never polls.
// Depends on: POSIX signals.
#pragma once

namespace engine {

/// Installs the handlers for SIGINT and SIGTERM (again after a stop was asked
/// for); safe to call more than once.
void installStopSignals();
/// The signal that asked the run to stop; 0 while none has.
int stopSignal();
/// True once SIGINT or SIGTERM has arrived: loops that run long (frames, a
/// check of every level) test it between steps.
inline bool stopRequested() { return stopSignal() != 0; }
/// Forgets an earlier signal (for tests, and before a new run in the process).
void clearStopSignal();

}  // namespace engine
