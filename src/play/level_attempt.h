// One attempt at a level: the men chosen and struck, the outcome, and what
// the attempt's pieces keep while it runs. The game owns the attempt under
// way (`Game::attempt`); a new one is made whenever a level is built, so an
// entry, a restart or a return to the level starts from nothing, and nothing
// is reset piece by piece. A timer or listener started for an attempt keeps
// an `AttemptHandle`: once its attempt has been replaced it finds nothing and
// does nothing, so it can never count into the next one.
#pragma once

#include <memory>
#include <random>

#include "engine/display/handle.h"
#include "engine/physics/physics.h"

namespace vimbrel {

struct LevelEntry;

// Every attempt ends. One that nothing has decided fails ("TRY AGAIN") once
// it can no longer be decided: this long after the last strike of a man (or
// after the start, when none has been struck yet) ...
inline constexpr double kUndecidedAfterMs = 8000;
// ... or once every piece has come to rest: no body of the level moves faster
// than these (units a second, degrees a second) and no piston strokes, for
// this many frames in a row (a ball at the top of its bounce stops for a frame).
inline constexpr float kRestSpeed = 1, kRestTurn = 5;
inline constexpr int kRestFrames = 30;

struct LevelAttempt {
  /// `seed` starts the attempt's random numbers; `level` is the progress of
  /// the level played (none for the empty attempt a game starts with).
  LevelAttempt(unsigned seed, LevelEntry* level) : random(seed), entry(level) {}

  // The men.
  int numberInt = 0;          // men chosen now
  int collidedNumber = 1;     // the choice number whose strike is due next
  int correctlySelected = 0;  // chosen men struck in their turn
  bool lost = false;
  bool win = false;
  /// At least one man is chosen.
  bool manTouched = false;
  /// The outcome has been shown.
  bool outcomeShown = false;
  /// The frame of the start (-1 before it), and of the start or the last
  /// strike of a man since.
  long long startFrame = -1, quietSinceFrame = -1;
  /// Frames in a row in which nothing of the level has moved.
  int restingFrames = 0;

  /// The random numbers of the bursts, so the same forecast always gives
  /// the same outcome.
  std::mt19937 random;
  /// The progress of the level; a success raises its best count.
  LevelEntry* entry = nullptr;
  /// The chosen men's numbers, and within it their markers: one group of
  /// each for the level, made with its first man.
  engine::Handle<engine::Group> labels, markers;
  /// The joints of the wrecking ball built last; the outcome lets them go.
  engine::JointId pivotJoint, pivotJoint2;
  /// A spill has slowed a piece: one flag for every spill of the level.
  bool calledOnce = false;
};

/// How a timer or listener keeps the attempt it was started for.
using AttemptHandle = std::weak_ptr<LevelAttempt>;

}  // namespace vimbrel
