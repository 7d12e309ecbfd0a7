// The walls and the plain pieces: ball, ring, square, triangle, box, bar, bouncer.
#include <cmath>

#include "app/game.h"
#include "engine/display/display.h"
#include "engine/input/input.h"
#include "engine/runtime/engine.h"
#include "play/add_object.h"
#include "play/level_builder.h"
#include "play/piece.h"
#include "play/piece_kinds.h"
#include "play/to_float.h"

namespace vimbrel {
// Turns placement values into display objects with physics bodies. Each piece function creates its
// object, places it, tags it through makePiece and then hands it to addPieceBody; the same
// pieceKind entry gives the tag and goes along to the body call. In debug the finished piece also
// goes to attachEditing with its design record. Constructing the class already changes the
// engine's shared input, because the tap interval is set there.
AddObject::AddObject(Game& game) : game_(game) {
  // The editor's double tap wants two seconds between taps.
  game_.engine.input().setMultiTapInterval(2000);
}

engine::Physics& AddObject::physics() { return game_.engine.physics(); }

void AddObject::walls(engine::Group& group) {
  struct Wall {
    float x, y, width, height;
  };
  // Each entry is a centre and a size. The floor at y 341, 3 thick, covers 339.5 to 342.5, and the
  // side walls, 210 plus or minus 132.5, run from 77.5 to 342.5, so the corners have no gap. The
  // field limits in hints.cpp follow from these numbers and must change with them.
  constexpr Wall kWalls[] = {{17, 210, 3, 265}, {463, 210, 3, 265}, {240, 341, 450, 3}, {240, 76, 450, 3}};
  // An index into kWalls, so it has to follow the floor if the entries are reordered.
  constexpr std::size_t kFloor = 2;
  auto& display = game_.engine.display();
  // The loop must take each wall by reference: the floor is recognised by the address of its
  // element, which a copy would not share.
  for (const Wall& w : kWalls) {
    engine::Rect& wall = display.newRect(group, w.x, w.y, w.width, w.height);
    // The floor is drawn, so the men stand on something; the other walls are not.
    const bool floor = &w == &kWalls[kFloor];
    wall.setFillColor(kBlack);
    wall.setVisible(floor);
    // Hidden walls get a body just as the floor does; visibility only decides what is drawn.
    physics().addBody(wall, {.type = engine::BodyType::Static, .friction = 1});
  }
  if (game_.debug) game_.levelBuilder.addGuideLines(group);
}

void AddObject::addCircle(engine::Group& group, double x, double y, double width, double height, int /*flag*/,
                          nlohmann::json& design, int index) {
  engine::Image& ballImage = game_.engine.display().newImage(group, "assets/circle2.png", toFloat(width), toFloat(height));
  ballImage.setFillColor(kBlack);
  ballImage.setPosition(toFloat(x), toFloat(y));
  // makePiece returns the piece it attached, so the striker name, built from kind and index, can
  // be set on it at once. The ring does the same; the other pieces here set no striker.
  makePiece(ballImage, pieceKind(Kind::Circle).tag, index).striker = strikerName(Kind::Circle, index);
  addPieceBody(pieceKind(Kind::Circle), ballImage);
  if (game_.debug) game_.levelBuilder.attachEditing(ballImage, design, pieceKind(Kind::Circle));
}

void AddObject::addDonut(engine::Group& group, double x, double y, double width, double height, int /*flag*/,
                         nlohmann::json& design, int index) {
  engine::Image& ring = game_.engine.display().newImage(group, "assets/donut.png", toFloat(width), toFloat(height));
  ring.setPosition(toFloat(x), toFloat(y));
  makePiece(ring, pieceKind(Kind::Donut).tag, index).striker = strikerName(Kind::Donut, index);
  addPieceBody(pieceKind(Kind::Donut), ring);
  if (game_.debug) game_.levelBuilder.attachEditing(ring, design, pieceKind(Kind::Donut));
}

// A record with width 20 and height 60 therefore gives a square 60 wide and 20 high.
void AddObject::addSquare(engine::Group& group, double x, double y, double width, double height, int /*flag*/,
                          nlohmann::json& design, int index) {
  // The record's height is the square's width and its width the height.
  engine::Rect& square = game_.engine.display().newRect(group, toFloat(x), toFloat(y), toFloat(height), toFloat(width));
  square.setFillColor(kBlack);
  makePiece(square, pieceKind(Kind::Square).tag, index);
  addPieceBody(pieceKind(Kind::Square), square);
  if (game_.debug) game_.levelBuilder.attachEditing(square, design, pieceKind(Kind::Square));
}

void AddObject::addTriangle(engine::Group& group, double x, double y, double width, double height,
                            double rotation, nlohmann::json& design, int index) {
  auto& display = game_.engine.display();
  // The triangle sits in a group of its own, so a loop over the level group's direct children
  // meets that group and must descend to find the piece. Position and rotation are set on the
  // image, not on the group.
  engine::Group& own = display.newGroup(&group);
  engine::Image& triangle = display.newImage(own, "assets/triangle.png", toFloat(width), toFloat(height));
  triangle.setFillColor(kBlack);
  triangle.setPosition(toFloat(x), toFloat(y));
  triangle.setRotation(toFloat(rotation));
  makePiece(triangle, pieceKind(Kind::Triangle).tag, index);
  addPieceBody(pieceKind(Kind::Triangle), triangle);
  if (game_.debug) game_.levelBuilder.attachEditing(triangle, design, pieceKind(Kind::Triangle));
}

void AddObject::addBox(engine::Group& group, double x, double y, double width, double height, double /*rotation*/,
                       nlohmann::json& design, int index) {
  engine::Rect& box = game_.engine.display().newRect(group, toFloat(x), toFloat(y), toFloat(width), toFloat(height));
  box.setFillColor(kPieceYellow);
  box.setStroke(kBlack, 3);
  makePiece(box, pieceKind(Kind::Box).tag, index);
  addPieceBody(pieceKind(Kind::Box), box);
  if (game_.debug) game_.levelBuilder.attachEditing(box, design, pieceKind(Kind::Box));
}

// Height comes before width here, unlike in the other piece functions. Both are doubles, so the
// compiler does not notice swapped arguments.
void AddObject::addStraight(engine::Group& group, double x, double y, double height, double width,
                            double rotation, nlohmann::json& design, int index) {
  engine::Rect& bar = game_.engine.display().newRect(group, 0, 0, toFloat(width), toFloat(height));
  bar.setFillColor(kBlack);
  bar.setAnchor(0, 0.5f);  // the middle of its left end
  // With that anchor x is where the bar begins: unrotated, a bar at x 100 with width 60 covers 100
  // to 160.
  bar.setPosition(toFloat(x), toFloat(y));
  bar.setRotation(toFloat(rotation));
  makePiece(bar, pieceKind(Kind::Straight).tag, index);
  addPieceBody(pieceKind(Kind::Straight), bar);
  if (game_.debug) game_.levelBuilder.attachEditing(bar, design, pieceKind(Kind::Straight));
}

void AddObject::addBounce(engine::Group& group, double x, double y, double width, double height, double rotation,
                          nlohmann::json& design, int index) {
  engine::Image& bouncer = game_.engine.display().newImage(group, "assets/bounce.png", toFloat(width), toFloat(height));
  bouncer.setAnchor(0, 1);  // its lower left corner
  // y grows downward, so an unrotated bouncer 40 high placed at y 300 covers 260 to 300.
  bouncer.setPosition(toFloat(x), toFloat(y));
  bouncer.setRotation(toFloat(rotation));
  makePiece(bouncer, pieceKind(Kind::Bounce).tag, index);
  addPieceBody(pieceKind(Kind::Bounce), bouncer);
  if (game_.debug) game_.levelBuilder.attachEditing(bouncer, design, pieceKind(Kind::Bounce));
}

}  // namespace vimbrel
