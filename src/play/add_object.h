// The module `addObject`: everything in a level that takes part in the
// physics: the walls, the pieces and the men. Each add-operation makes one
// piece in the scene group, with its body and its collision rules. The
// design record and the index are what the editing handlers find the
// piece's placement record by.
#pragma once

#include <functional>
#include <map>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/display/display_object.h"
#include "engine/physics/physics.h"
#include "play/level_attempt.h"

namespace vimbrel {

class Game;
struct PieceKind;

class AddObject final {
 public:
  explicit AddObject(Game& game);
  AddObject(const AddObject&) = delete;
  AddObject& operator=(const AddObject&) = delete;

  // Walls and plain pieces.
  void walls(engine::Group& group);
  void addCircle(engine::Group& group, double x, double y, double width, double height, int flag,
                 nlohmann::json& design, int index);
  void addDonut(engine::Group& group, double x, double y, double width, double height, int flag,
                nlohmann::json& design, int index);
  void addSquare(engine::Group& group, double x, double y, double width, double height, int flag,
                 nlohmann::json& design, int index);
  void addTriangle(engine::Group& group, double x, double y, double width, double height, double rotation,
                   nlohmann::json& design, int index);
  /// The rotation is taken and not applied: boxes never turn.
  void addBox(engine::Group& group, double x, double y, double width, double height, double rotation,
              nlohmann::json& design, int index);
  /// Takes the thickness before the length.
  void addStraight(engine::Group& group, double x, double y, double height, double width, double rotation,
                   nlohmann::json& design, int index);
  void addBounce(engine::Group& group, double x, double y, double width, double height, double rotation,
                 nlohmann::json& design, int index);

  // Active pieces.
  /// Swing and flag have no effect: the swing follows from where the ball hangs.
  void addWreckingBall(engine::Group& group, double anchorX, double anchorY, double ballX, double ballY,
                       double width, double height, double swing, int flag, nlohmann::json& design, int index);
  void addSpill(engine::Group& group, double x, double y, double width, double height, nlohmann::json& design,
                int index);
  void addExplosion(engine::Group& group, double x, double y, double width, double height, int flag,
                    nlohmann::json& design, int index);
  void addSeeSaw(engine::Group& group, double x, double y, double width, double height, double rotation,
                 nlohmann::json& design, int index);
  /// The rotation is not applied to the piston.
  void addPiston(engine::Group& group, double x, double y, double width, double height, double rotation,
                 double power, nlohmann::json& design, int index);

  /// Gives a piece of `kind` its body and collision rules for its size and
  /// rotation as they stand (the kind's body builder): what the build gives
  /// it, and what the editor gives it again after a resize. A null id for a
  /// kind whose add-operation makes its bodies itself.
  engine::BodyId addPieceBody(const PieceKind& kind, engine::DisplayObject& piece);

  // Men.
  /// One man from his placement record; `order` is the designer's mark. What
  /// is chosen and struck of him counts into the attempt under way.
  void addMan(engine::Group& group, double x, double y, double scale, const nlohmann::json& order,
              nlohmann::json& design, int index);
  /// The burst where a man at x, y has been struck.
  void manDestroy(engine::Group& group, double x, double y);
  /// The particles of the latest burst.
  std::vector<engine::Handle<engine::DisplayObject>> particleTable;

  /// What the level tool and the tests watch of an attempt; play sets none of it.
  struct Watch {
    /// A man's strike as it is judged: his index in the placement list, and
    /// whether he was chosen. Each man is reported once.
    std::function<void(int man, bool chosen)> struck;
    /// A man not chosen was touched by a moving piece that a chosen man would
    /// stop (a see-saw plank): the attempt with him chosen runs otherwise.
    std::function<void(int man)> blocked;
    /// False: strikes are only reported, nothing wins, loses or ends, so one
    /// run shows when every man is struck.
    bool judge = true;
  };
  Watch watch;

  // Wrecking balls by index; they outlive scenes until the next level builds
  // its first wrecking ball.
  std::map<int, engine::Handle<engine::DisplayObject>> bass, ball, connectionT;

 private:
  friend struct PieceBodies;  // the kinds' body builders make bodies with the world and the sounds
  engine::Physics& physics();
  void startExplosionSweep(engine::Group& group, engine::Handle<engine::DisplayObject> barrel);

  // Each acts on the attempt it is given: the one under way, which its man was built for.
  void choose(LevelAttempt& attempt, engine::Group& group, engine::DisplayObject& man, nlohmann::json& design);
  void unchoose(LevelAttempt& attempt, engine::Group& group, engine::DisplayObject& marker,
                nlohmann::json& design);
  void watchUnchosen(LevelAttempt& attempt, engine::Group& group, engine::DisplayObject& man,
                     nlohmann::json& design);
  void chosenStruck(LevelAttempt& attempt, engine::Group& group, engine::DisplayObject& marker,
                    const engine::DisplayObject& striker, nlohmann::json& design);
  void unchosenStruck(LevelAttempt& attempt, engine::Group& group, engine::DisplayObject& man,
                      const engine::DisplayObject& striker, nlohmann::json& design);
  /// Writes the strike to the trace and restarts the quiet time of the end rule.
  void noteStrike(LevelAttempt& attempt, const engine::DisplayObject& man, int number,
                  const engine::DisplayObject& striker);
  /// Fails an attempt that can no longer be decided (kUndecidedAfterMs, rest).
  void watchTheEnd(LevelAttempt& attempt, engine::Group& group, nlohmann::json& design);
  void scheduleOutcome(LevelAttempt& attempt, engine::Group& group, bool success, nlohmann::json& design);
  void removeWreckingJoints(LevelAttempt& attempt);
  /// The attempt of `made` if it is still the one under way, else null.
  std::shared_ptr<LevelAttempt> current(const AttemptHandle& made) const;
  /// A handle to `attempt` if it is the one under way, else to nothing.
  AttemptHandle handleOf(const LevelAttempt& attempt) const;

  Game& game_;
};

}  // namespace vimbrel
