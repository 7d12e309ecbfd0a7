/*
 * Holds the table that describes each kind of piece: how it is added, which body it gets, its
 * default placement, its palette icon and how the editor may change it. Other code picks a row by
 * kind or by name and calls the functions stored in it. The add functions read numbers from a
 * placement record and hand them to the matching AddObject operation, while addPieceBody runs the
 * row's body builder. Rows are found by using the kind as an index, so their order must follow the
 * Kind enumeration. rowFaults checks a row for fields left out or at odds with one another.
 */
#include "play/piece_kinds.h"

#include <algorithm>

#include "app/game.h"
#include "engine/display/display_object.h"
#include "play/add_object.h"
#include "play/piece_bodies.h"

namespace vimbrel {
namespace {

using Opt = SliderOption;
// Makes one bit per option, so that a row can join several with | into its slider set.
constexpr unsigned S(Opt o) { return sliderBit(o); }

// Unless a row names another fallback, 0 is passed for it; the man's scale is the case that needs
// 1.
double n(const nlohmann::json& placement, const char* key, double fallback = 0) {
  return placementNumber(placement, key, fallback);
}
double x(const nlohmann::json& p) { return n(p, "xposition"); }
double y(const nlohmann::json& p) { return n(p, "yposition"); }
double w(const nlohmann::json& p) { return n(p, "width"); }
double h(const nlohmann::json& p) { return n(p, "height"); }
double r(const nlohmann::json& p) { return n(p, "rotation"); }

constexpr PlaceKeys kByPosition[] = {{"xposition", "yposition"}};
// The wrecking ball has two places, the anchor's and the ball's, and its record has no xposition
// or yposition. Code that moves or checks a piece has to go through the place keys instead of
// assuming those names.
constexpr PlaceKeys kByAnchorAndBall[] = {{"xBass", "yBass"}, {"xBall", "yBall"}};

constexpr engine::Color kIconYellow = kPieceYellow;

KindIcon image(const char* path, float width, float height) {
  return {.shape = KindIcon::Shape::Image, .image = path, .width = width, .height = height};
}
// The fill colour doubles as the tint here; the flag tells the two uses apart.
KindIcon tinted(const char* path, float width, float height, engine::Color tint) {
  KindIcon icon = image(path, width, height);
  icon.tinted = true;
  icon.fill = tint;
  return icon;
}
// The stroke is 0 unless given; the box's icon is the one that asks for 2.
KindIcon rect(float width, float height, engine::Color fill, float stroke = 0) {
  return {.shape = KindIcon::Shape::Rect, .width = width, .height = height, .fill = fill, .stroke = stroke};
}
// A plain rectangle would look like a bar, so the icon also carries the function that dresses it
// as a spill.
KindIcon spillIcon() {
  KindIcon icon = rect(25, 8, kIconYellow);
  icon.dress = dressSpill;
  return icon;
}
// Width and height are those before turning: the bouncer's 15 by 25 icon, turned by 90, lies 25
// wide and 15 high.
KindIcon turnedImage(const char* path, float width, float height, float rotation) {
  KindIcon icon = image(path, width, height);
  icon.rotation = rotation;
  return icon;
}

// Whole numbers, written as the design file writes them.
constexpr const char* kPlain = R"({"xposition":300,"yposition":300,"width":50,"height":50})";

// One row per kind, in build order; a row that leaves a field out is caught
// by rowFaults (and the table's test), never by a piece silently missing.
const std::array<PieceKind, kKindCount> kTable = {{
    {.kind = Kind::Circle,
     .name = "circle",
     .palettePlace = 0,
     .tag = "circle",
     .add = [](AddObject& o, engine::Group& g, nlohmann::json& d, const nlohmann::json& p, int i) {
       o.addCircle(g, x(p), y(p), w(p), h(p), 1, d, i);
     },
     .body = PieceBodies::circle,
     .placeKeys = kByPosition,
     .defaultPlacement = kPlain,
     .icon = tinted("assets/circle2.png", 25, 25, kBlack),
     .panel = PanelClass::Circle,
     .sliders = S(Opt::Scale),
     .turning = Turning::Fixed,
     .drag = DragCarries::Place},
    {.kind = Kind::Donut,
     .name = "donut",
     .palettePlace = 1,
     .tag = "circle",
     .add = [](AddObject& o, engine::Group& g, nlohmann::json& d, const nlohmann::json& p, int i) {
       // The ring carries the ball's tag, so rules that test for "circle", such as the spill's and
       // the piston's, treat it as a ball. Its own name still tells the two kinds apart.
       o.addDonut(g, x(p), y(p), w(p), h(p), 1, d, i);
     },
     .body = PieceBodies::donut,
     .placeKeys = kByPosition,
     .defaultPlacement = kPlain,
     .icon = tinted("assets/donut.png", 25, 25, kIconYellow),
     .panel = PanelClass::Circle,
     .sliders = S(Opt::Scale),
     .turning = Turning::Fixed,
     .drag = DragCarries::Place},
    {.kind = Kind::Square,
     .name = "square",
     .palettePlace = 2,
     .tag = "",
     .add = [](AddObject& o, engine::Group& g, nlohmann::json& d, const nlohmann::json& p, int i) {
       // Width and height go in as the record has them. The swap marked in this row applies when a
       // size is read back from the drawn piece, in recordSize.
       o.addSquare(g, x(p), y(p), w(p), h(p), 1, d, i);
     },
     .body = PieceBodies::block,
     .placeKeys = kByPosition,
     .defaultPlacement = kPlain,
     .icon = rect(25, 25, kBlack),
     .panel = PanelClass::Square,
     .sliders = S(Opt::Scale),
     .turning = Turning::Fixed,
     .drag = DragCarries::Place,
     .sidesSwapped = true},
    {.kind = Kind::Wrecking,
     .name = "wrecking",
     .palettePlace = 3,
     .tag = "circle",
     .add = [](AddObject& o, engine::Group& g, nlohmann::json& d, const nlohmann::json& p, int i) {
       // The anchor's place comes first and the ball's second, in the same order as the place
       // keys.
       o.addWreckingBall(g, n(p, "xBass"), n(p, "yBass"), n(p, "xBall"), n(p, "yBall"), w(p), h(p), 45, 1, d, i);
     },
     .body = bodiesByAddOperation,  // the anchor, the rod and the ball
     .placeKeys = kByAnchorAndBall,
     .defaultPlacement =
         R"({"xBass":300,"yBass":200,"xBall":300,"yBall":250,"width":50,"height":50,"swing":45})",
     .icon = image("assets/wreckingBallMenu.png", 25, 25),
     .panel = PanelClass::None,  // not edited in place
     .turning = Turning::Fixed,
     .drag = DragCarries::Place},
    {.kind = Kind::Spill,
     .name = "spill",
     .palettePlace = 4,
     .tag = "",
     .add = [](AddObject& o, engine::Group& g, nlohmann::json& d, const nlohmann::json& p, int i) {
       o.addSpill(g, x(p), y(p), w(p), h(p), d, i);
     },
     .body = PieceBodies::spill,
     .placeKeys = kByPosition,
     .defaultPlacement = kPlain,
     .icon = spillIcon(),
     .panel = PanelClass::Square,
     .sliders = S(Opt::Scale) | S(Opt::Width) | S(Opt::Height),
     .turning = Turning::Fixed,  // the build takes no rotation for it
     .drag = DragCarries::Place},
    {.kind = Kind::Triangle,
     .name = "triangle",
     .palettePlace = 5,
     .tag = "",
     .add = [](AddObject& o, engine::Group& g, nlohmann::json& d, const nlohmann::json& p, int i) {
       // The rotation is read from the record, which is why the default placement must have one;
       // rowFaults insists on it for kinds that turn.
       o.addTriangle(g, x(p), y(p), w(p), h(p), r(p), d, i);
     },
     .body = PieceBodies::triangle,
     .placeKeys = kByPosition,
     .defaultPlacement = R"({"xposition":300,"yposition":300,"width":50,"height":50,"rotation":0})",
     // Drawn white to be tinted, as the triangles in the level are.
     .icon = tinted("assets/triangle.png", 25, 25, kBlack),
     .panel = PanelClass::Triangle,
     .sliders = S(Opt::Scale) | S(Opt::Width) | S(Opt::Height) | S(Opt::Rotation),
     .turning = Turning::Turns,
     .drag = DragCarries::Place},
    {.kind = Kind::Straight,
     .name = "straight",
     .palettePlace = 6,
     .tag = "",
     .add = [](AddObject& o, engine::Group& g, nlohmann::json& d, const nlohmann::json& p, int i) {
       // The default record, width 50 and height 3, thus gives a bar 3 thick and 50 long.
       o.addStraight(g, x(p), y(p), h(p), w(p), r(p), d, i);  // thickness before length
     },
     .body = PieceBodies::block,
     .placeKeys = kByPosition,
     .defaultPlacement = R"({"xposition":300,"yposition":300,"width":50,"height":3,"rotation":0})",
     .icon = rect(25, 2, kBlack),
     .panel = PanelClass::Square,
     .sliders = S(Opt::Width) | S(Opt::Height) | S(Opt::Rotation) | S(Opt::ExtraWidth),
     .turning = Turning::Turns,
     .drag = DragCarries::Place},
    {.kind = Kind::Bounce,
     .name = "bounce",
     .palettePlace = 7,
     .tag = "bounce",
     .add = [](AddObject& o, engine::Group& g, nlohmann::json& d, const nlohmann::json& p, int i) {
       // The default rotation of 90 lays a piece 15 wide and 50 high on its side, as the icon
       // shows it.
       o.addBounce(g, x(p), y(p), w(p), h(p), r(p), d, i);
     },
     .body = PieceBodies::bounce,
     .placeKeys = kByPosition,
     .defaultPlacement = R"({"xposition":300,"yposition":300,"width":15,"height":50,"rotation":90})",
     .icon = turnedImage("assets/bounce.png", 15, 25, 90),
     .panel = PanelClass::Square,
     .sliders = S(Opt::Scale) | S(Opt::Width) | S(Opt::Height) | S(Opt::Rotation),
     .turning = Turning::Turns,
     .drag = DragCarries::Place},
    {.kind = Kind::Piston,
     .name = "piston",
     .palettePlace = 8,
     .tag = "piston",
     .add = [](AddObject& o, engine::Group& g, nlohmann::json& d, const nlohmann::json& p, int i) {
       // The power has 0 as its fallback, and a piston of power 0 pushes no ball.
       o.addPiston(g, x(p), y(p), w(p), h(p), r(p), n(p, "power"), d, i);
     },
     .body = PieceBodies::piston,
     .placeKeys = kByPosition,
     .defaultPlacement =
         R"({"xposition":300,"yposition":300,"width":25,"height":50,"rotation":90,"power":3})",
     .icon = image("assets/lightThruster.png", 15, 25),
     .panel = PanelClass::Piston,
     .sliders = S(Opt::Width) | S(Opt::Height) | S(Opt::Power),
     .turning = Turning::Turns,  // kept in the record, not shown
     .drag = DragCarries::Power},
    {.kind = Kind::Box,
     .name = "box",
     .palettePlace = 9,
     .tag = "",
     .add = [](AddObject& o, engine::Group& g, nlohmann::json& d, const nlohmann::json& p, int i) {
       // The default placement has no rotation, so a newly placed box passes on the fallback of 0.
       o.addBox(g, x(p), y(p), w(p), h(p), r(p), d, i);
     },
     .body = PieceBodies::box,
     .placeKeys = kByPosition,
     .defaultPlacement = R"({"xposition":300,"yposition":300,"width":50,"height":11})",
     .icon = rect(25, 5, kIconYellow, 2),
     .panel = PanelClass::Square,
     .sliders = S(Opt::Scale) | S(Opt::Width) | S(Opt::Height),
     .turning = Turning::Fixed,  // boxes never turn
     .drag = DragCarries::Place},
    {.kind = Kind::Seesaw,
     .name = "seesaw",
     .palettePlace = 10,
     .tag = "top",
     .add = [](AddObject& o, engine::Group& g, nlohmann::json& d, const nlohmann::json& p, int i) {
       // The plank is recorded standing, 3 wide and 100 high, and the default rotation of 90 makes
       // it lie level.
       o.addSeeSaw(g, x(p), y(p), w(p), h(p), r(p), d, i);
     },
     .body = PieceBodies::seesaw,  // the plank; the add-operation makes the block and the posts
     .placeKeys = kByPosition,
     .defaultPlacement = R"({"xposition":300,"yposition":300,"width":3,"height":100,"rotation":90})",
     .icon = image("assets/seesaw.png", 25, 25),
     .panel = PanelClass::Square,
     .sliders = S(Opt::Width) | S(Opt::Height) | S(Opt::Rotation),
     .turning = Turning::Turns,
     .drag = DragCarries::Size},
    {.kind = Kind::Explosion,
     .name = "explosion",
     .palettePlace = 12,  // after the man
     .tag = "circle",
     .add = [](AddObject& o, engine::Group& g, nlohmann::json& d, const nlohmann::json& p, int i) {
       // The barrel also carries the "circle" tag, so spills and pistons act on it as on a ball.
       o.addExplosion(g, x(p), y(p), w(p), h(p), 1, d, i);
     },
     .body = PieceBodies::explosion,
     .placeKeys = kByPosition,
     .defaultPlacement = kPlain,
     .icon = image("assets/explosive.png", 25, 25),
     .panel = PanelClass::Circle,
     .sliders = S(Opt::Scale),
     .turning = Turning::Fixed,
     .drag = DragCarries::Size},
    {.kind = Kind::Man,
     .name = "man",
     .palettePlace = 11,
     .tag = "man2",
     .add = [](AddObject& o, engine::Group& g, nlohmann::json& d, const nlohmann::json& p, int i) {
       // The order is tested with contains first because p is const, and indexing a const JSON
       // object with an absent key is undefined behaviour. A record without an order passes null.
       o.addMan(g, x(p), y(p), n(p, "scale", 1), p.contains("order") ? p["order"] : nlohmann::json(), d, i);
     },
     .body = bodiesByAddOperation,  // torso, head and legs, with his choosing
     .placeKeys = kByPosition,
     .defaultPlacement = R"({"xposition":300,"yposition":300,"scale":1,"order":1})",
     .icon = image("assets/mainMenu/man-complete.png", 10, 25),
     .panel = PanelClass::Man,
     .sliders = S(Opt::Order),
     .turning = Turning::Fixed,
     .drag = DragCarries::Place},
}};

}  // namespace

// The view is of a table that lasts as long as the program, so pointers to its rows may be kept.
// The icon helpers are not constexpr, so code running before main in another source file should
// not count on the rows being filled.
std::span<const PieceKind> pieceKinds() { return kTable; }

// Indexes without a range check. A new kind needs its row at the position of its enumerator, or
// lookups from there on return the wrong row; rowFaults sees a single row and cannot notice this.
const PieceKind& pieceKind(Kind kind) { return kTable[static_cast<std::size_t>(kind)]; }

// The name must match exactly, capitals included. An unknown name gives nullptr, which callers
// have to test for, as names may come from data.
const PieceKind* findKind(std::string_view name) {
  for (const PieceKind& row : kTable) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

// An unknown name is simply no match, so there is no need to look it up first.
bool isKind(std::string_view name, Kind kind) { return pieceKind(kind).name == name; }

// The palette's order differs from the build order: the explosion's row comes before the man's,
// but their places are 12 and 11, so the man is shown first. Sorting pointers leaves the table
// untouched, which the lookup by index depends on.
std::vector<const PieceKind*> paletteOrder() {
  std::vector<const PieceKind*> out;
  for (const PieceKind& row : kTable) out.push_back(&row);
  // Two rows with the same place keep their build order, since the sort is stable; rowFaults
  // checks the range of a place, not whether it is taken.
  std::stable_sort(out.begin(), out.end(),
                   [](const PieceKind* a, const PieceKind* b) { return a->palettePlace < b->palettePlace; });
  return out;
}

engine::BodyId bodiesByAddOperation(AddObject& /*add*/, engine::DisplayObject& /*piece*/) { return {}; }

// The builders read the size of the piece as it stands, so set the size before calling this. An
// empty id comes back both for a row without a builder and for kinds whose add-operation makes the
// bodies, so it does not by itself mean failure.
engine::BodyId AddObject::addPieceBody(const PieceKind& kind, engine::DisplayObject& piece) {
  return kind.body ? kind.body(*this, piece) : engine::BodyId{};
}

// Gathers the faults it finds instead of stopping at the first, each as the field's name and what
// is wrong, such as "icon: none". An empty list means that these checks found nothing.
std::vector<std::string> rowFaults(const PieceKind& row) {
  std::vector<std::string> faults;
  auto fault = [&](const char* field, const char* what) { faults.push_back(std::string(field) + ": " + what); };
  if (row.name.empty()) fault("name", "none");
  // Places count from 0, so the last one allowed is one less than the number of kinds.
  if (row.palettePlace < 0 || row.palettePlace >= static_cast<int>(kKindCount)) fault("palettePlace", "none");
  // A null tag means the field was left out, while an empty string is a deliberate answer, as for
  // the square.
  if (!row.tag) fault("tag", "none (\"\" for a piece without one)");
  if (!row.add) fault("add", "no add-operation");
  if (!row.body) fault("body", "none (bodiesByAddOperation where the add-operation makes them)");
  if (row.placeKeys.empty()) fault("placeKeys", "none");
  // With exceptions turned off, malformed text parses to a discarded value. That, a missing text
  // and JSON of another type all fail the same object test below.
  const nlohmann::json placement = row.defaultPlacement
                                       ? nlohmann::json::parse(row.defaultPlacement, nullptr, false)
                                       : nlohmann::json();
  if (!placement.is_object()) {
    fault("defaultPlacement", "not a JSON object");
  } else {
    // For the wrecking ball this runs twice, once for the anchor and once for the ball, and may
    // report both.
    for (const PlaceKeys& keys : row.placeKeys) {
      if (!placement.contains(keys.x) || !placement.contains(keys.y)) fault("defaultPlacement", "lacks a place key");
    }
    if (row.turning == Turning::Turns && !placement.contains("rotation")) {
      fault("defaultPlacement", "lacks the rotation of a kind that turns");
    }
  }
  const KindIcon& icon = row.icon;
  if (icon.shape == KindIcon::Shape::Unset) fault("icon", "none");
  if (icon.shape == KindIcon::Shape::Image && !icon.image) fault("icon", "an image without a path");
  // Written as a negation so that zero, negative and NaN sizes are all caught. An unset icon is
  // passed over, as it has already been reported.
  if (icon.shape != KindIcon::Shape::Unset && !(icon.width > 0 && icon.height > 0)) fault("icon", "no size");
  if (row.panel == PanelClass::Unset) fault("panel", "none (PanelClass::None for a kind not edited in place)");
  // The panel and the sliders must agree in both directions: an editable kind needs at least one
  // slider, and a kind with no panel must have none. An unset panel was reported above and is not
  // counted twice.
  if (row.panel != PanelClass::None && row.panel != PanelClass::Unset && row.sliders == 0) fault("sliders", "none");
  if (row.panel == PanelClass::None && row.sliders != 0) fault("sliders", "given to a kind not edited in place");
  // Catches bits above the last option. With six options, for example, masks up to 63 would pass
  // and 64 would be reported.
  if (row.sliders >= (1u << kSliderOptions)) fault("sliders", "an option the panel does not have");
  if (row.turning == Turning::Unset) fault("turning", "not said");
  if (row.drag == DragCarries::Unset) fault("drag", "not said");
  return faults;
}

// Kind::Circle with index 2 gives "circle 2", the form that Piece::striker keeps for the trace.
std::string strikerName(Kind kind, int index) {
  return std::string(pieceKind(kind).name) + " " + std::to_string(index);
}

// Parses anew at each call, so the caller gets a record of its own to change. A kind without a
// text gives an empty object, and malformed text gives a discarded value instead of an exception.
nlohmann::json defaultPlacement(const PieceKind& kind) {
  return nlohmann::json::parse(kind.defaultPlacement ? kind.defaultPlacement : "{}", nullptr, false);
}

// Turns a drawn size into the width and height to store. A square drawn 30 wide and 40 high gives
// {40, 30}; other kinds give their sides unchanged. Writing the drawn sides straight into a
// square's record would exchange them.
std::pair<double, double> recordSize(const PieceKind& kind, const engine::DisplayObject& piece) {
  if (kind.sidesSwapped) return {piece.height(), piece.width()};
  return {piece.width(), piece.height()};
}

}  // namespace vimbrel
