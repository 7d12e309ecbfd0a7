// What the game keeps on a piece's display object: its tag for the
// collision rules, the index of its placement record, and the state of the
// kinds that need more (piston, see-saw post, man, chosen man's marker).
#pragma once

#include <algorithm>
#include <string>
#include <variant>

#include "engine/display/display_object.h"
#include "engine/physics/physics.h"

namespace vimbrel {

/// A piston's power and its stroke.
struct PistonState {
  double power = 0;
  double pTime = 20;
  double pXPosition = 0;
  double pYPosition = 0;
};
/// A see-saw's side post: it lets balls through once the plank has met it.
struct PostState {
  bool rampCol = false;
};
/// A man: whether he is chosen, whether a strike of him chosen or unchosen
/// has been judged, the designer's order mark (kept for the editor), and
/// while chosen the marker standing over him.
struct ManState {
  bool taggedForDeathBool = false;
  bool hitChosen = false;
  bool hitUnchosen = false;
  std::string order;
  engine::Handle<engine::DisplayObject> partner;
};
/// A chosen man's marker: the choice number, and the man it stands over.
struct MarkerState {
  int number = 0;
  engine::Handle<engine::DisplayObject> partner;
};

struct Piece {
  std::string pID;  // the tag the collision rules test ("circle", "bounce", ...); empty: none
  /// The index of its placement record, from 1; 0 for a piece without one
  /// (the see-saw's posts, the blast's probe and fragments, the burst's particles).
  int index = 0;
  bool moved = false;
  /// A striking piece's name in the trace: its kind and index ("circle 2",
  /// "wrecking 1", "blast of explosion 1").
  std::string striker;
  /// What the kinds that need more keep.
  std::variant<std::monostate, PistonState, PostState, ManState, MarkerState> state;

  PistonState* piston() { return std::get_if<PistonState>(&state); }
  const PistonState* piston() const { return std::get_if<PistonState>(&state); }
  PostState* post() { return std::get_if<PostState>(&state); }
  ManState* man() { return std::get_if<ManState>(&state); }
  const ManState* man() const { return std::get_if<ManState>(&state); }
  MarkerState* marker() { return std::get_if<MarkerState>(&state); }
  /// A piston's power; 0 for every other piece.
  double power() const { return piston() ? piston()->power : 0; }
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
  object.userData() = Piece{.pID = std::move(pID), .index = index};
  return *pieceOf(object);
}

/// The radius of a round piece's body for the width it is drawn at: one unit
/// inside what is drawn, and never less than a quarter of the width, so that
/// every piece drawn (from a width of 1, where the build's range begins) has
/// a body. The two rules meet at a width of 4; no shipped piece is smaller.
inline double roundBodyRadius(double width) { return std::max(width / 2 - 1, width / 4); }

/// The body of a round piece that falls and rolls (ball, ring, barrel,
/// wrecking ball): a circle of roundBodyRadius, gripping, not bouncing,
/// falling at the level's gravity times width / `fullWeightWidth`.
inline engine::BodyDef roundPieceBody(double width, double fullWeightWidth) {
  return {.type = engine::BodyType::Dynamic, .shapes = {engine::circleShape(static_cast<float>(roundBodyRadius(width)))},
          .friction = 1, .bounce = 0, .gravityScale = static_cast<float>(width / fullWeightWidth)};
}

}  // namespace vimbrel
