// What the game keeps on a piece's display object: its tag for the
// collision rules, the index of its placement record, and the fields of the
// kinds that need more.
#pragma once

#include <string>

#include "engine/display/display_object.h"
#include "engine/physics/physics.h"

namespace vimbrel {

struct Piece {
  std::string pID;  // the tag the collision rules test ("circle", "bounce", ...); empty: none
  std::string ID;   // the placement record's index, as text
  bool moved = false;
  /// A striking piece's name in the trace: its kind and index ("circle 2",
  /// "wrecking 1", "blast of explosion 1").
  std::string striker;
  // Pistons.
  double power = 0;
  double pTime = 20;
  double pXPosition = 0;
  double pYPosition = 0;
  // See-saw side posts: the post lets balls through once the plank has met it.
  bool rampCol = false;
  // Men: chosen, and whether a strike of him chosen or unchosen has been judged.
  bool taggedForDeathBool = false;
  bool hitChosen = false;
  bool hitUnchosen = false;
  std::string order;  // the designer's mark, kept for the editor
  // A chosen marker: the choice number; marker and man know each other.
  int number = 0;
  engine::Handle<engine::DisplayObject> partner;
};

/// The piece riding on an object, or nullptr for an object that is no piece.
inline Piece* pieceOf(engine::DisplayObject& object) { return std::any_cast<Piece>(&object.userData()); }
inline const Piece* pieceOf(const engine::DisplayObject& object) {
  return std::any_cast<Piece>(&object.userData());
}
/// The tag of an object, empty when it has none.
inline const std::string& tagOf(const engine::DisplayObject& object) {
  static const std::string kNone;
  const Piece* piece = pieceOf(object);
  return piece ? piece->pID : kNone;
}
/// Makes the object a piece with this tag and index.
inline Piece& makePiece(engine::DisplayObject& object, std::string pID, int index) {
  object.userData() = Piece{std::move(pID), std::to_string(index)};
  return *pieceOf(object);
}

/// The body of a round piece that falls and rolls (ball, ring, barrel,
/// wrecking ball): a circle one unit inside what is drawn, gripping, not
/// bouncing, falling at the level's gravity times width / `fullWeightWidth`.
inline engine::BodyDef roundPieceBody(double width, double fullWeightWidth) {
  return {.type = engine::BodyType::Dynamic, .shapes = {engine::circleShape(static_cast<float>(width / 2 - 1))},
          .friction = 1, .bounce = 0, .gravityScale = static_cast<float>(width / fullWeightWidth)};
}

}  // namespace vimbrel
