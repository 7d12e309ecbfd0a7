// The bodies of the piece kinds, one builder each, which the table of kinds
// names: shape, material and collision rules for the piece's size and
// rotation as they stand. The level build gives each piece its body here,
// and the level editor gives a resized piece its body here again, so a
// try-out in the editor behaves as the built level.
#pragma once

#include "engine/physics/physics.h"

namespace engine {
class DisplayObject;
}  // namespace engine

namespace vimbrel {

class AddObject;

struct PieceBodies {
  /// A ball: it rolls, and sounds the spring on a bouncer.
  static engine::BodyId circle(AddObject& add, engine::DisplayObject& piece);
  /// A ring: it rolls, lighter for its width than a ball.
  static engine::BodyId donut(AddObject& add, engine::DisplayObject& piece);
  /// A square or a bar: still and gripping.
  static engine::BodyId block(AddObject& add, engine::DisplayObject& piece);
  static engine::BodyId box(AddObject& add, engine::DisplayObject& piece);
  static engine::BodyId bounce(AddObject& add, engine::DisplayObject& piece);
  static engine::BodyId triangle(AddObject& add, engine::DisplayObject& piece);
  static engine::BodyId spill(AddObject& add, engine::DisplayObject& piece);
  static engine::BodyId explosion(AddObject& add, engine::DisplayObject& piece);
  /// The see-saw's plank.
  static engine::BodyId seesaw(AddObject& add, engine::DisplayObject& piece);
  static engine::BodyId piston(AddObject& add, engine::DisplayObject& piece);
};

}  // namespace vimbrel
