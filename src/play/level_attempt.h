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
