// The piece kinds: one definition per kind, and everything the game knows
// of a kind is in it: its name in the design record, its place in the build
// order (the table's order) and in the editor's palette, the tag its pieces
// carry for the collision rules, the add-operation that makes a piece from a
// placement record, its body, its default placement, its palette icon, the
// slider panel a double tap opens, whether it turns, what a drag writes.
// The build, the bodies, the editor and the level tool read this table and
// nothing else; no code outside piece_kinds.cpp tests a kind by its name.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/display/geometry.h"
#include "engine/physics/physics.h"
#include "play/level_design.h"

namespace engine {
class DisplayObject;
class Group;
class Rect;
}  // namespace engine

namespace vimbrel {

class AddObject;

/// The kinds, in build order: later kinds are drawn above earlier ones.
enum class Kind {
  Circle, Donut, Square, Wrecking, Spill, Triangle, Straight, Bounce, Piston, Box, Seesaw, Explosion, Man
};
inline constexpr std::size_t kKindCount = 13;
static_assert(static_cast<std::size_t>(Kind::Man) + 1 == kKindCount, "a kind added to Kind is counted");

/// The options of the property slider panel, in the order they take slots.
enum class SliderOption { Scale, Width, Height, Rotation, ExtraWidth, Power, Order };
inline constexpr std::size_t kSliderOptions = 7;
/// A set of slider options, one bit each.
constexpr unsigned sliderBit(SliderOption option) { return 1u << static_cast<unsigned>(option); }

/// Which panel a double tap on a piece opens (the "kind class" of the
/// panel); None for a kind not edited in place.
enum class PanelClass { Unset, None, Circle, Square, Triangle, Piston, Man };
/// Whether the record keeps a rotation for the piece.
enum class Turning { Unset, Fixed, Turns };
/// What a drag writes into the placement record besides the place.
enum class DragCarries { Unset, Place, Size, Power };

/// The palette icon: an image, or a filled rectangle, at its size.
struct KindIcon {
  enum class Shape { Unset, Image, Rect };
  Shape shape = Shape::Unset;
  const char* image = nullptr;
  float width = 0, height = 0;
  /// An image is tinted with `fill` when `tinted`; a rectangle is always filled with it.
  bool tinted = false;
  engine::Color fill{};
  float stroke = 0;  // a black outline this thick; 0: none
  float rotation = 0;
  /// A rectangle drawn in its kind's own look (fill, outline and all), as
  /// its pieces are; nullptr: the fill and stroke above.
  void (*dress)(engine::Rect& icon) = nullptr;
};

/// Makes one piece of the kind from its placement record, with `index` as its identifier.
using AddOperation = void (*)(AddObject& add, engine::Group& group, nlohmann::json& design,
                              const nlohmann::json& placement, int index);
/// Gives a piece of the kind its body and collision rules for its size and
/// rotation as they stand; what the build gives it and the editor again after a resize.
using BodyBuilder = engine::BodyId (*)(AddObject& add, engine::DisplayObject& piece);

struct PieceKind {
  Kind kind{};
  /// The record's keys are the name followed by "Count" and "Int".
  std::string_view name;
  int palettePlace = -1;
  /// The tag its pieces carry (only "circle" strikes men); "" for none.
  const char* tag = nullptr;
  AddOperation add = nullptr;
  /// `bodiesByAddOperation` for a kind whose add-operation makes its bodies itself.
  BodyBuilder body = nullptr;
  /// The keys of the points its record places it by; moving the piece moves them all.
  std::span<const PlaceKeys> placeKeys;
  /// The placement record its palette icon adds, as JSON text.
  const char* defaultPlacement = nullptr;
  KindIcon icon;
  PanelClass panel = PanelClass::Unset;
  /// The options a double tap opens (sliderBit of each); none for PanelClass::None.
  unsigned sliders = 0;
  Turning turning = Turning::Unset;
  DragCarries drag = DragCarries::Unset;
  /// The record's height is the drawn width and its width the drawn height (the square).
  bool sidesSwapped = false;
};

/// Every kind, in build order.
std::span<const PieceKind> pieceKinds();
const PieceKind& pieceKind(Kind kind);
/// The kind of this name in the design record; nullptr for none.
const PieceKind* findKind(std::string_view name);
/// Whether a kind's name in the design record (or the level tool's trace) names this kind.
bool isKind(std::string_view name, Kind kind);
/// The kinds in palette order.
std::vector<const PieceKind*> paletteOrder();

/// The body of a kind whose add-operation makes its bodies itself (the
/// wrecking ball's three, the man's): nothing more to give.
engine::BodyId bodiesByAddOperation(AddObject& add, engine::DisplayObject& piece);

/// What a row leaves out or holds wrong, one line per field; none for a whole row.
std::vector<std::string> rowFaults(const PieceKind& row);

/// Draws a rectangle as a spill: the pieces' yellow strewn with falling
/// drops, in a dashed outline, so that it reads as something balls fall
/// through and never as a box (yellow in a whole outline).
void dressSpill(engine::Rect& spill);

/// A striking piece's name in the trace: its kind and index ("circle 2").
std::string strikerName(Kind kind, int index);

/// The kind's default placement record.
nlohmann::json defaultPlacement(const PieceKind& kind);
/// The piece's size as its kind's record holds it.
std::pair<double, double> recordSize(const PieceKind& kind, const engine::DisplayObject& piece);

}  // namespace vimbrel
