// The pieces of a level, each built from a small design record on a whole
// headless game: what the builder makes of a record, how the plain pieces
// fall and sound, and the rules of the active pieces (wrecking ball, spill,
// explosive barrel, see-saw, piston).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "play/add_object.h"
#include "play/level_attempt.h"
#include "play/level_catalogue.h"
#include "play/level_design.h"
#include "play/piece.h"
#include "support.h"

using engine::DisplayObject;
using nlohmann::literals::operator""_json;
using testing_support::HeadlessGame;

namespace {

constexpr double kPi = 3.14159265358979323846;

// An upright box in screen coordinates with y growing downward, so top is the smaller number. The
// tests fill it by position: left, top, right, bottom.
struct Bounds {
  float left, top, right, bottom;
};

// Walks the scene depth first: a group is listed before its children, and siblings keep the
// group's order. Tests that pick the first or second match lean on this. The pointers are borrowed
// and hold only as long as the scene keeps its objects.
void collect(engine::Group& group, std::vector<DisplayObject*>& out) {
  for (const auto& child : group.children()) {
    out.push_back(child.get());
    if (child->kind() == DisplayObject::Kind::Group)
      collect(static_cast<engine::Group&>(*child), out);
  }
}

// Returns a reference, so objects that are not images need a string that outlives the call; hence
// the static one.
const std::string& imagePath(const DisplayObject& object) {
  static const std::string kNone;
  return object.kind() == DisplayObject::Kind::Image
             ? static_cast<const engine::Image&>(object).path()
             : kNone;
}

/// What the object draws, as an upright box on the screen.
Bounds drawnBounds(const DisplayObject& object) {
  // The world transform takes in the parents' placing too, so the result can be compared with
  // screen positions even for an object inside a moved group.
  const engine::Affine t = object.worldTransform();
  // The anchor is a fraction of the size and lies at the local origin: 50 wide with anchor 0.5
  // starts at -25.
  const float left = -object.anchorX() * object.width(), top = -object.anchorY() * object.height();
  // Starts inside out, with left and top huge and right and bottom hugely negative, so that the
  // first corner replaces all four. lowest() is used because min() of a float is its smallest
  // positive normal value.
  Bounds b{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
           std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
  // All four corners are carried over, since turning changes which one is outermost: after a
  // quarter turn clockwise the upper left corner is the upper right.
  for (const engine::Point corner :
       {engine::Point{left, top}, engine::Point{left + object.width(), top},
        engine::Point{left, top + object.height()},
        engine::Point{left + object.width(), top + object.height()}}) {
    const engine::Point p = t.apply(corner);
    b = {std::min(b.left, p.x), std::min(b.top, p.y), std::max(b.right, p.x),
         std::max(b.bottom, p.y)};
  }
  return b;
}

/// The angle from one point to another in degrees, 0 to the right, growing
/// clockwise on the screen, in [0, 360).
double angleTo(double fromX, double fromY, double toX, double toY) {
  // With y growing downward a positive atan2 means below, so angles grow clockwise: straight down
  // is 90, and straight up comes out as -90 before it is moved to 270.
  const double a = std::atan2(toY - fromY, toX - fromX) * 180 / kPi;
  return a < 0 ? a + 360 : a;
}

/// A level built from one design record, on a fresh game.
class PieceScene : public ::testing::Test {
 protected:
  // GoogleTest makes a new fixture object for each test, so each one gets its own game, entered
  // before a helper touches the scenes.
  void SetUp() override { game.enter(); }

  /// Enters level 1 with this record as its whole design.
  void build(const nlohmann::json& record) {
    // The design must be saved before the scene is entered, because the level is built from it on
    // entry. The fatal checks in this helper end only the helper; the calling test goes on after a
    // failure. A second call builds level 1 again from the new record.
    ASSERT_TRUE(vimbrel::saveLevelDesign(game.game(), {{"level1", record}}));
    game.engine().scenes().gotoScene("stages.level1");
    game.frames(1);
    ASSERT_EQ(game.engine().scenes().currentName(), "stages.level1");
  }

  /// Presses start as if a man had been chosen.
  void start() {
    // Set before the tap, so that it already holds when the frame below handles the touch.
    game.game().attempt->manTouched = true;
    game.engine().input().push(engine::TouchPhase::Began, 420, 47);
    game.engine().input().push(engine::TouchPhase::Ended, 420, 47);
    // This frame handles the tap, and physics runs from here on. It counts in later timings:
    // start() followed by frames(29) makes 30 frames.
    game.frames(1);
    ASSERT_TRUE(game.engine().physics().running());
  }

  std::vector<DisplayObject*> objects() {
    std::vector<DisplayObject*> out;
    if (engine::Group* group = game.engine().scenes().currentGroup()) collect(*group, out);
    return out;
  }
  std::vector<DisplayObject*> pieces() {
    std::vector<DisplayObject*> out;
    for (DisplayObject* o : objects()) {
      if (vimbrel::pieceOf(*o)) out.push_back(o);
    }
    return out;
  }
  // An empty tag is a usable query: it finds the pieces that have none, such as bars, squares and
  // boxes.
  std::vector<DisplayObject*> tagged(const std::string& tag) {
    std::vector<DisplayObject*> out;
    for (DisplayObject* o : pieces()) {
      if (vimbrel::tagOf(*o) == tag) out.push_back(o);
    }
    return out;
  }
  std::vector<DisplayObject*> images(const std::string& path) {
    std::vector<DisplayObject*> out;
    for (DisplayObject* o : objects()) {
      if (imagePath(*o) == path) out.push_back(o);
    }
    return out;
  }
  /// The one piece of the level with this image.
  DisplayObject& only(const std::string& path) {
    const auto found = images(path);
    // A wrong count is noted but does not stop the test; with several matches the first is used.
    EXPECT_EQ(found.size(), 1u) << path;
    // A reference has to refer to something, and the ASSERT macros need a void function, so an
    // empty result leaves by exception, which GoogleTest reports as a failure of the test.
    if (found.empty()) throw std::runtime_error("no " + path);
    return *found.front();
  }

  engine::Physics& physics() { return game.engine().physics(); }
  engine::Point velocity(DisplayObject& o) { return physics().linearVelocity(physics().bodyOf(o)); }
  // May be called before start(): the speed is kept until physics begins to run, and tests use
  // this to throw pieces.
  void setVelocity(DisplayObject& o, float vx, float vy) {
    physics().setLinearVelocity(physics().bodyOf(o), vx, vy);
  }

  /// Upright boxes around every static shape of the world.
  std::vector<Bounds> staticShapes() {
    std::vector<Bounds> out;
    physics().forEachShapeOutline([&out](const engine::ShapeOutline& s) {
      if (s.type != engine::BodyType::Static) return;
      Bounds b{1e9f, 1e9f, -1e9f, -1e9f};
      for (const engine::Point& p : s.points) {
        b = {std::min(b.left, p.x), std::min(b.top, p.y), std::max(b.right, p.x),
             std::max(b.bottom, p.y)};
      }
      // Each shape gives a box of its own, so a body made of several, such as a man's head, torso
      // and legs, appears several times. A slanted shape is known only by the box around it.
      out.push_back(b);
    });
    return out;
  }

  /// The sound plays of one file, in order.
  std::vector<nlohmann::json> plays(const std::string& file) {
    std::vector<nlohmann::json> out;
    for (const auto& e : game.events("sound")) {
      if (e.value("op", "") == "play" && e.value("file", "") == file) out.push_back(e);
    }
    return out;
  }

  HeadlessGame game;
};

::testing::AssertionResult boundsNear(const Bounds& actual, const Bounds& expected,
                                      float tolerance = 0.01f) {
  const bool near = std::abs(actual.left - expected.left) <= tolerance &&
                    std::abs(actual.top - expected.top) <= tolerance &&
                    std::abs(actual.right - expected.right) <= tolerance &&
                    std::abs(actual.bottom - expected.bottom) <= tolerance;
  if (near) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "from (" << actual.left << ", " << actual.top << ") to (" << actual.right << ", "
         << actual.bottom << "), expected (" << expected.left << ", " << expected.top << ") to ("
         << expected.right << ", " << expected.bottom << ")";
}

// Looser than the default 0.01 of boundsNear, at 0.05, and content with one match. Extra shapes do
// not matter to it, so a test that forbids them has to check the count as well.
bool hasShape(const std::vector<Bounds>& shapes, const Bounds& expected) {
  return std::any_of(shapes.begin(), shapes.end(), [&](const Bounds& b) {
    return static_cast<bool>(boundsNear(b, expected, 0.05f));
  });
}

}  // namespace

// ---------------------------------------------------------------------------
// The builder

TEST_F(PieceScene, CountsDecideHowManyPiecesAreBuilt) {
  const std::size_t errorsBefore = game.events("error").size();
  // The count decides, not the length of the list: three circle records with a count of 2 give two
  // circles, a missing count gives no bouncer, and a null inside the count gives nothing at its
  // place.
  build(R"({
    "circleCount": 2,
    "circleInt": [{"xposition": 100, "yposition": 150, "width": 30, "height": 30},
                  {"xposition": 200, "yposition": 150, "width": 30, "height": 30},
                  {"xposition": 300, "yposition": 150, "width": 30, "height": 30}],
    "pistonCount": 0,
    "pistonInt": [{"xposition": 240, "yposition": 300, "width": 25, "height": 50, "rotation": 0, "power": 5}],
    "bounceInt": [{"xposition": 240, "yposition": 250, "width": 15, "height": 50, "rotation": 0}],
    "donutCount": 3,
    "donutInt": [{"xposition": 100, "yposition": 250, "width": 30, "height": 30}, null,
                 {"xposition": 300, "yposition": 250, "width": 30, "height": 30}]
  })"_json);
  const auto circles = images("assets/circle2.png");
  ASSERT_EQ(circles.size(), 2u);
  EXPECT_EQ(circles[0]->x(), 100);
  EXPECT_EQ(vimbrel::pieceOf(*circles[0])->index, 1);
  EXPECT_EQ(circles[1]->x(), 200);
  EXPECT_EQ(vimbrel::pieceOf(*circles[1])->index, 2);

  EXPECT_TRUE(tagged("piston").empty());
  EXPECT_TRUE(plays("sounds/piston.wav").empty());
  EXPECT_TRUE(tagged("bounce").empty());

  // A hole in the list is skipped; the record after it keeps its own index.
  const auto rings = images("assets/donut.png");
  ASSERT_EQ(rings.size(), 2u);
  // Place 1 in the vector but index 3: the index comes from the list, so the null at 2 leaves a
  // gap.
  EXPECT_EQ(vimbrel::pieceOf(*rings[1])->index, 3);
  EXPECT_EQ(rings[1]->x(), 300);

  game.frames(5);
  EXPECT_EQ(game.events("error").size(), errorsBefore);
}

// The walls come without being asked for. The field inside them runs from 18.5 to 461.5 across and
// from 77.5 to 339.5 down, and the floor's face at 339.5 is what the landing tests count from.
TEST_F(PieceScene, EmptyRecordBuildsTheWallsAlone) {
  build(nlohmann::json::object());
  EXPECT_TRUE(pieces().empty());
  const auto shapes = staticShapes();
  EXPECT_EQ(shapes.size(), 4u);
  EXPECT_TRUE(hasShape(shapes, {15.5f, 77.5f, 18.5f, 342.5f}));    // left
  EXPECT_TRUE(hasShape(shapes, {461.5f, 77.5f, 464.5f, 342.5f}));  // right
  EXPECT_TRUE(hasShape(shapes, {15, 339.5f, 465, 342.5f}));        // floor
  EXPECT_TRUE(hasShape(shapes, {15, 74.5f, 465, 77.5f}));          // ceiling
}

// Uses the designs the game brings along, since nothing is saved first. Those levels hold static
// pieces of their own, so only the presence of the walls is asked.
TEST_F(PieceScene, WallsStandInShippedLevelsOfEveryStage) {
  for (int level : {1, 19, 24, 37, 55, 72}) {
    game.engine().scenes().gotoScene(vimbrel::levelSceneName(level));
    game.frames(1);
    const auto shapes = staticShapes();
    EXPECT_TRUE(hasShape(shapes, {15, 339.5f, 465, 342.5f})) << "level " << level;
    EXPECT_TRUE(hasShape(shapes, {15, 74.5f, 465, 77.5f})) << "level " << level;
    EXPECT_TRUE(hasShape(shapes, {15.5f, 77.5f, 18.5f, 342.5f})) << "level " << level;
    EXPECT_TRUE(hasShape(shapes, {461.5f, 77.5f, 464.5f, 342.5f})) << "level " << level;
  }
}

// What one record is drawn as, and the body over it.
struct DrawnCase {
  const char* name;
  const char* record;
  const char* tag;  // the piece to look at
  Bounds drawn;
  // As the object reports it, which can differ from the record: the box case asks for 45 and
  // expects 0.
  float rotation;
  bool bodyOverDrawing;  // the static body covers exactly what is drawn
};

class BuiltPiece : public PieceScene, public ::testing::WithParamInterface<DrawnCase> {};

// Goes from record to piece to picture to body: the piece is found by tag, its drawn box compared
// to 0.01, and the same box then looked for among the static shapes to 0.05.
TEST_P(BuiltPiece, IsDrawnAtItsRecordsSizeAndPlace) {
  const DrawnCase& c = GetParam();
  build(nlohmann::json::parse(c.record));
  const auto found = tagged(c.tag);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_TRUE(boundsNear(drawnBounds(*found[0]), c.drawn));
  EXPECT_FLOAT_EQ(found[0]->rotation(), c.rotation);
  if (c.bodyOverDrawing) {
    EXPECT_TRUE(hasShape(staticShapes(), c.drawn));
  }
}

// Worked sizes: a square recorded as 40 by 20 is drawn 20 wide and 40 tall, 90..110 by 180..220. A
// man is 29 by 60 at full size, so 85.5..114.5 by 170..230, and scale 0.5 gives 14.5 by 30 about
// the same centre. A bar 3 by 50 starts at its left edge, 100..103, and is centred in height,
// 175..225.
INSTANTIATE_TEST_SUITE_P(
    Records, BuiltPiece,
    ::testing::Values(
        DrawnCase{"FlatBarIsWidthLongAndHeightThick",
                  R"({"straightCount": 1, "straightInt": [{"xposition": 100, "yposition": 200,
                      "width": 50, "height": 3, "rotation": 0}]})",
                  "",
                  {100, 198.5f, 150, 201.5f},
                  0,
                  true},
        DrawnCase{"ThinBarStandsFromItsLeftEdge",
                  R"({"straightCount": 1, "straightInt": [{"xposition": 100, "yposition": 200,
                      "width": 3, "height": 50, "rotation": 0}]})",
                  "",
                  {100, 175, 103, 225},
                  0,
                  true},
        DrawnCase{"BarTurnedNinetyHangsFromItsEnd",
                  R"({"straightCount": 1, "straightInt": [{"xposition": 100, "yposition": 200,
                      "width": 50, "height": 4, "rotation": 90}]})",
                  "",
                  {98, 200, 102, 250},
                  90,
                  true},
        DrawnCase{"SquareSwapsWidthAndHeight",
                  R"({"squareCount": 1, "squareInt": [{"xposition": 100, "yposition": 200,
                      "width": 40, "height": 20}]})",
                  "",
                  {90, 180, 110, 220},
                  0,
                  true},
        DrawnCase{"BoxIsNeverTurned",
                  R"({"boxCount": 1, "boxInt": [{"xposition": 100, "yposition": 200,
                      "width": 60, "height": 20, "rotation": 45}]})",
                  "",
                  {70, 190, 130, 210},
                  0,
                  true},
        DrawnCase{"BouncerTurnsAboutItsLowerLeftCorner",
                  R"({"bounceCount": 1, "bounceInt": [{"xposition": 100, "yposition": 200,
                      "width": 15, "height": 50, "rotation": 90}]})",
                  "bounce",
                  {100, 200, 150, 215},
                  90,
                  true},
        DrawnCase{
            "HalfScaleManIsSmall",
            R"({"manCount": 1, "manInt": [{"xposition": 100, "yposition": 200, "scale": 0.5}]})",
            "man2",
            {92.75f, 185, 107.25f, 215},
            0,
            false},
        DrawnCase{"ManWithoutScaleIsFullSize",
                  R"({"manCount": 1, "manInt": [{"xposition": 100, "yposition": 200}]})",
                  "man2",
                  {85.5f, 170, 114.5f, 230},
                  0,
                  false}),
    [](const ::testing::TestParamInfo<DrawnCase>& param) { return std::string(param.param.name); });

// Scaling changes the drawing alone. The man at half size is drawn from 185 to 215, but his body
// still reaches from 170 to 230, the same as the full-size one.
TEST_F(PieceScene, SmallManKeepsTheFullSizeBody) {
  build(R"({"manCount": 2, "manInt": [{"xposition": 100, "yposition": 200, "scale": 0.5},
                                      {"xposition": 300, "yposition": 200, "scale": 1}]})"_json);
  const auto shapes = staticShapes();
  for (float x : {100.0f, 300.0f}) {
    EXPECT_TRUE(hasShape(shapes, {x - 13, 182, x + 13, 205})) << x;  // torso
    EXPECT_TRUE(hasShape(shapes, {x - 7, 170, x + 7, 181})) << x;    // head
    EXPECT_TRUE(hasShape(shapes, {x - 7, 205, x + 7, 230})) << x;    // legs
  }
}

// The two records are equal except for a shift of 200 and their swing values, 10 and 45. Equal
// rods and equal motion therefore show that swing has no effect.
TEST_F(PieceScene, WreckingBallIgnoresTheRecordsSwing) {
  build(R"({"wreckingCount": 2, "wreckingInt": [
      {"xBass": 120, "yBass": 120, "xBall": 160, "yBall": 180, "width": 30, "height": 30, "swing": 10},
      {"xBass": 320, "yBass": 120, "xBall": 360, "yBall": 180, "width": 30, "height": 30, "swing": 45}]})"_json);
  auto& bass = game.game().addObject.bass;
  auto& ball = game.game().addObject.ball;
  auto& rods = game.game().addObject.connectionT;
  ASSERT_EQ(rods.size(), 2u);
  ASSERT_TRUE(rods[1].get() && rods[2].get() && ball[1].get() && ball[2].get() && bass[1].get());
  EXPECT_EQ(rods[1]->rotation(), rods[2]->rotation());
  EXPECT_EQ(rods[1]->height(), rods[2]->height());
  EXPECT_EQ(rods[1]->height(), std::ceil(std::hypot(40.0, 60.0)));
  EXPECT_EQ(ball[1]->width(), ball[2]->width());

  start();
  game.frames(40);
  // Both swing alike, 200 apart.
  EXPECT_NEAR(ball[2]->x() - ball[1]->x(), 200, 0.01);
  EXPECT_NEAR(ball[2]->y(), ball[1]->y(), 0.01);
  // The ball starts at 160, right of its anchor at 120, so a smaller x means it has swung down
  // toward it. Without this, two balls that never moved would pass the comparisons above.
  EXPECT_LT(ball[1]->x(), 150);  // and they did swing
}

TEST_F(PieceScene, KindsAreDrawnInBuildOrderWithTheMenOnTop) {
  build(R"({
    "manCount": 1, "manInt": [{"xposition": 400, "yposition": 300}],
    "explosionCount": 1, "explosionInt": [{"xposition": 350, "yposition": 300, "width": 30, "height": 30}],
    "boxCount": 1, "boxInt": [{"xposition": 300, "yposition": 300, "width": 30, "height": 30, "rotation": 0}],
    "donutCount": 1, "donutInt": [{"xposition": 200, "yposition": 300, "width": 30, "height": 30}],
    "circleCount": 1, "circleInt": [{"xposition": 100, "yposition": 300, "width": 30, "height": 30}]
  })"_json);
  const auto all = objects();
  auto place = [&all](const std::string& path) {
    return std::find_if(all.begin(), all.end(),
                        [&](DisplayObject* o) { return imagePath(*o) == path; }) -
           all.begin();
  };
  EXPECT_LT(place("assets/circle2.png"), place("assets/donut.png"));
  EXPECT_LT(place("assets/donut.png"), place("assets/explosive.png"));
  EXPECT_LT(place("assets/explosive.png"), place("assets/stickMan.png"));
}

// About the centre the corners lie at (50, -30), (-50, 30) and (50, 30). A quarter turn clockwise
// takes (x, y) to (-y, x), so the right angle goes from (50, 30) to (-30, 50), which is 210, 250.
TEST_F(PieceScene, TriangleHasItsRightAngleAtTheLowerRightBeforeTurning) {
  struct Corners {
    float rotation;
    std::vector<engine::Point> expected;
  };
  // Centre 240, 200; 100 wide, 60 tall.
  for (const Corners& c : {Corners{0, {{290, 170}, {190, 230}, {290, 230}}},
                           Corners{90, {{270, 250}, {210, 150}, {210, 250}}}}) {
    nlohmann::json record =
        R"({"triangleCount": 1, "triangleInt": [{"xposition": 240, "yposition": 200,
                                "width": 100, "height": 60}]})"_json;
    record["triangleInt"][0]["rotation"] = c.rotation;
    build(record);
    EXPECT_EQ(only("assets/triangle.png").rotation(), c.rotation);
    bool found = false;
    physics().forEachShapeOutline([&](const engine::ShapeOutline& shape) {
      if (shape.points.size() != 3) return;
      // Each wanted corner must be near some point of the outline; the order of the points is left
      // open.
      found = std::all_of(c.expected.begin(), c.expected.end(), [&](const engine::Point& want) {
        return std::any_of(shape.points.begin(), shape.points.end(), [&](const engine::Point& p) {
          return std::abs(p.x - want.x) < 0.05f && std::abs(p.y - want.y) < 0.05f;
        });
      });
    });
    EXPECT_TRUE(found) << "rotation " << c.rotation;
  }
}

// ---------------------------------------------------------------------------
// Plain pieces in motion

TEST_F(PieceScene, GravityScalesWithTheWidthOfBallsRingsAndBarrels) {
  // Widths are chosen for whole ratios: 50 for the ball and 70 for the ring fall alike, and half
  // of either, or a barrel of 25, falls half as far.
  build(R"({
    "circleCount": 2, "circleInt": [{"xposition": 60, "yposition": 120, "width": 50, "height": 50},
                                    {"xposition": 130, "yposition": 120, "width": 25, "height": 25}],
    "donutCount": 2, "donutInt": [{"xposition": 200, "yposition": 120, "width": 70, "height": 70},
                                  {"xposition": 280, "yposition": 120, "width": 35, "height": 35}],
    "explosionCount": 1, "explosionInt": [{"xposition": 380, "yposition": 120, "width": 25, "height": 25}]
  })"_json);
  DisplayObject& big = *images("assets/circle2.png")[0];
  DisplayObject& small = *images("assets/circle2.png")[1];
  DisplayObject& bigRing = *images("assets/donut.png")[0];
  DisplayObject& smallRing = *images("assets/donut.png")[1];
  DisplayObject& barrel = only("assets/explosive.png");
  game.frames(30);
  EXPECT_EQ(big.y(), 120) << "nothing falls before the start";

  start();
  game.frames(29);
  // Thirty frames of free fall, counting the one in start(). From rest, distance grows in
  // proportion to the pull, so the quotients are the ratios of gravity. A piece that touched
  // something before this point would spoil its quotient.
  const double reference = big.y() - 120;
  EXPECT_GT(reference, 30);
  EXPECT_NEAR((small.y() - 120) / reference, 0.5, 1e-3);
  EXPECT_NEAR((bigRing.y() - 120) / reference, 1, 1e-3);
  EXPECT_NEAR((smallRing.y() - 120) / reference, 0.5, 1e-3);
  EXPECT_NEAR((barrel.y() - 120) / reference, 0.5, 1e-3);
}

TEST_F(PieceScene, LargerBallDroppedBesideASmallerOneLandsFirst) {
  build(
      R"({"circleCount": 2, "circleInt": [{"xposition": 150, "yposition": 120, "width": 50, "height": 50},
                                            {"xposition": 300, "yposition": 120, "width": 25, "height": 25}]})"_json);
  DisplayObject& big = *images("assets/circle2.png")[0];
  DisplayObject& small = *images("assets/circle2.png")[1];
  start();
  // Zero means not down yet. Frames are counted from after start(), which shifts both numbers
  // alike and leaves their difference right.
  int bigLanded = 0, smallLanded = 0;
  for (int frame = 1; frame <= 180 && !(bigLanded && smallLanded); ++frame) {
    game.frames(1);
    if (!bigLanded && big.y() >= 339.5f - 24 - 0.5f) bigLanded = frame;
    if (!smallLanded && small.y() >= 339.5f - 11.5f - 0.5f) smallLanded = frame;
  }
  ASSERT_GT(bigLanded, 0);
  ASSERT_GT(smallLanded, 0);
  // The small ball falls slightly farther under half the pull and so takes about 1.46 times as
  // long, which leaves room for a margin of 20 frames.
  EXPECT_LT(bigLanded + 20, smallLanded);
}

TEST_F(PieceScene, BallOnABouncerPlaysTheSpringAtContactsBeginningAndEnd) {
  // A flat bouncer on the floor, a ball above it.
  build(R"({
    "bounceCount": 1, "bounceInt": [{"xposition": 100, "yposition": 339, "width": 80, "height": 15, "rotation": 0}],
    "circleCount": 1, "circleInt": [{"xposition": 140, "yposition": 250, "width": 30, "height": 30}]
  })"_json);
  DisplayObject& ball = only("assets/circle2.png");
  start();
  // Until the ball has come down once and flown up clear of the bouncer.
  bool landed = false;
  for (int frame = 0; frame < 240; ++frame) {
    game.frames(1);
    if (velocity(ball).y < 0) landed = true;
    // Needs landed as well, because the ball begins at 250, above the mark of 300. At 300 its
    // lower edge is at 314, clear of the bouncer's top at 324, so the first contact has ended and
    // a second has not begun.
    if (landed && ball.y() < 300) break;
  }
  ASSERT_TRUE(landed);
  const auto springs = plays("sounds/spring.wav");
  ASSERT_EQ(springs.size(), 2u);
  EXPECT_EQ(springs[0]["channel"], 5);
  EXPECT_EQ(springs[1]["channel"], 5);
  EXPECT_LT(springs[0]["ms"].get<double>(), springs[1]["ms"].get<double>());
}

TEST_F(PieceScene, RingOnABouncerPlaysNothing) {
  build(R"({
    "bounceCount": 1, "bounceInt": [{"xposition": 100, "yposition": 339, "width": 80, "height": 15, "rotation": 0}],
    "donutCount": 1, "donutInt": [{"xposition": 140, "yposition": 250, "width": 30, "height": 30}]
  })"_json);
  DisplayObject& ring = only("assets/donut.png");
  start();
  bool bounced = false;
  for (int frame = 0; frame < 240 && !bounced; ++frame) {
    game.frames(1);
    bounced = velocity(ring).y < 0;
  }
  ASSERT_TRUE(bounced) << "the ring never reached the bouncer";
  // Runs past the end of the contact, so a sound at either its beginning or its end would be in
  // the log.
  game.frames(60);
  EXPECT_TRUE(plays("sounds/spring.wav").empty());
}

// ---------------------------------------------------------------------------
// Wrecking ball

TEST_F(PieceScene, WreckingBallBelowItsAnchorHangsStill) {
  // Anchor and ball share x 240, so the rod is upright with rotation 0 and nothing pulls sideways.
  // The swing of 45 must not set it going either.
  build(R"({"wreckingCount": 1, "wreckingInt": [
      {"xBass": 240, "yBass": 100, "xBall": 240, "yBall": 200, "width": 30, "height": 30, "swing": 45}]})"_json);
  DisplayObject& ball = *game.game().addObject.ball[1].get();
  DisplayObject& rod = *game.game().addObject.connectionT[1].get();
  EXPECT_EQ(rod.rotation(), 0);
  start();
  game.frames(120);
  EXPECT_NEAR(ball.x(), 240, 0.05);
  EXPECT_NEAR(ball.y(), 200, 0.5);
  EXPECT_NEAR(rod.rotation(), 0, 0.05);
}

TEST_F(PieceScene, WreckingBallBesideItsAnchorSwingsDownThroughTheBottom) {
  // The rod lies level, 50 long, with the ball at the anchor's height. The bottom of the swing is
  // therefore at 240, 200.
  build(R"({"wreckingCount": 1, "wreckingInt": [
      {"xBass": 240, "yBass": 150, "xBall": 290, "yBall": 150, "width": 30, "height": 30, "swing": 45}]})"_json);
  DisplayObject& ball = *game.game().addObject.ball[1].get();
  DisplayObject& rod = *game.game().addObject.connectionT[1].get();
  EXPECT_NEAR(drawnBounds(rod).right, 290, 0.5) << "the rod reaches the ball";
  game.frames(30);
  EXPECT_EQ(ball.x(), 290) << "it waits for the start";

  start();
  double lowest = 0, lowestX = 0, leftmost = 290, maxStretch = 0;
  for (int frame = 0; frame < 150; ++frame) {
    game.frames(1);
    if (ball.y() > lowest) lowest = ball.y(), lowestX = ball.x();
    leftmost = std::min<double>(leftmost, ball.x());
    // The distance from the anchor should stay 50; the largest departure over the whole swing is
    // kept.
    maxStretch =
        std::max(maxStretch, std::abs(std::hypot(ball.x() - 240.0, ball.y() - 150.0) - 50));
  }
  EXPECT_NEAR(lowest, 200, 1.0);
  EXPECT_NEAR(lowestX, 240, 3.0);
  // 215 is halfway from the bottom to the far side at 190, so the ball has crossed well beyond
  // 240.
  EXPECT_LT(leftmost, 215) << "it swings on past the bottom";
  EXPECT_LT(maxStretch, 1.0) << "the rod keeps the ball at its length";
}

TEST_F(PieceScene, WreckingBallTablesHoldOnlyTheLevelBuiltLast) {
  // Makes a design of count hanging balls, 100 apart from x 100, each 60 straight below its
  // anchor.
  const auto wrecking = [](int count) {
    nlohmann::json record = {{"wreckingCount", count}, {"wreckingInt", nlohmann::json::array()}};
    for (int i = 0; i < count; ++i) {
      record["wreckingInt"].push_back({{"xBass", 100 + 100 * i},
                                       {"yBass", 100},
                                       {"xBall", 100 + 100 * i},
                                       {"yBall", 160},
                                       {"width", 20},
                                       {"height", 20}});
    }
    return record;
  };
  build(wrecking(3));
  auto& o = game.game().addObject;
  EXPECT_EQ(o.ball.size(), 3u);
  // Three entries followed by one: leftovers from the first level would show as size 3. The
  // reference to addObject taken above is still good, since it belongs to the game and not to the
  // scene.
  build(wrecking(1));
  ASSERT_EQ(o.bass.size(), 1u);
  ASSERT_EQ(o.ball.size(), 1u);
  ASSERT_EQ(o.connectionT.size(), 1u);
  ASSERT_NE(o.ball[1].get(), nullptr);
  EXPECT_EQ(o.ball[1]->x(), 100);
  // The attempt's two joint handles must refer to joints of the world as it is after the second
  // build.
  EXPECT_TRUE(physics().isAlive(game.game().attempt->pivotJoint));
  EXPECT_TRUE(physics().isAlive(game.game().attempt->pivotJoint2));
  EXPECT_EQ(images("assets/wreckingBall.png").size(), 1u);
}

// ---------------------------------------------------------------------------
// Spill

TEST_F(PieceScene, SpillSlowsOnlyTheFirstBallThroughIt) {
  // Two balls thrown rightwards fall through one wide spill, one after the
  // other, far enough apart never to meet.
  build(R"({
    "spillCount": 1, "spillInt": [{"xposition": 240, "yposition": 200, "width": 400, "height": 20}],
    "circleCount": 2, "circleInt": [{"xposition": 100, "yposition": 150, "width": 30, "height": 30},
                                    {"xposition": 50, "yposition": 102, "width": 30, "height": 30}]
  })"_json);
  DisplayObject& first = *images("assets/circle2.png")[0];
  DisplayObject& second = *images("assets/circle2.png")[1];
  // Given before the start, so both balls set off at once with the same sideways speed; a later
  // difference comes from the spill.
  setVelocity(first, 100, 0);
  setVelocity(second, 100, 0);
  start();
  // Read once a ball is out of the spill (its bottom edge at 210, radius 14), before the floor.
  std::optional<float> firstAfter, secondAfter;
  for (int frame = 0; frame < 120 && !(firstAfter && secondAfter); ++frame) {
    game.frames(1);
    // The optional keeps the first reading only. The spill spans y 190 to 210, so a ball of radius
    // 14 is free of it at 224; 230 leaves a little room.
    if (!firstAfter && first.y() > 230) firstAfter = velocity(first).x;
    if (!secondAfter && second.y() > 230) secondAfter = velocity(second).x;
  }
  ASSERT_TRUE(firstAfter && secondAfter);
  // The first ball through loses half of its sideways speed, 100 to 50; the one after it keeps all
  // of it.
  EXPECT_NEAR(*firstAfter, 50, 0.01);
  EXPECT_NEAR(*secondAfter, 100, 0.01);
  EXPECT_GT(first.y(), 230) << "the spill does not hold a ball";
}

// ---------------------------------------------------------------------------
// Explosive barrel

// A barrel dropped onto a block, a piston or the floor from some height.
struct LandingCase {
  const char* name;
  // Text of a design to which the test adds the barrel; a bare {} leaves the floor to land on.
  const char* surface;  // design keys of what the barrel lands on, at x 240
  float dropFrom;       // the barrel's centre
  float landsAt;        // where its centre rests
  bool explodes;
};

class BarrelLanding : public PieceScene, public ::testing::WithParamInterface<LandingCase> {};

// The drops onto the block bracket the trigger: 30 units, from 246 to 276, leave the barrel whole,
// while 50 units, from 226, set it off. A piston does not set it off even after a fall of 100.
TEST_P(BarrelLanding, ExplodesOnlyWhenFallingFasterThanTheTrigger) {
  const LandingCase& c = GetParam();
  nlohmann::json record = nlohmann::json::parse(c.surface);
  record["explosionCount"] = 1;
  // Two layers of braces: the inner pairs form one record, the outer layer the list that holds it.
  record["explosionInt"] = {
      {{"xposition", 240}, {"yposition", c.dropFrom}, {"width", 50}, {"height", 50}}};
  build(record);
  DisplayObject& barrel = only("assets/explosive.png");
  start();
  float fastest = 0;
  for (int frame = 0; frame < 120; ++frame) {
    // Read before the frame is run, so the speed just before impact is caught and not the one
    // after. It serves only the failure message.
    fastest = std::max(fastest, velocity(barrel).y);
    game.frames(1);
  }
  // Shows first that the drop went as planned, since a barrel that missed its surface could also
  // stay silent.
  EXPECT_NEAR(barrel.y(), c.landsAt, 1.0) << "the barrel did not land where the case expects";
  EXPECT_EQ(plays("sounds/explosion.mp3").size(), c.explodes ? 1u : 0u)
      << "fastest fall " << fastest;
  EXPECT_EQ(images("assets/explosion.png").empty(), !c.explodes);
  if (!c.explodes) {
    EXPECT_EQ(barrel.fill().r, 1) << "a barrel that did not go off stays untinted";
  }
}

// A block's top at 300, a piston's at 300, the floor at 339.5; the barrel's radius is 24.
INSTANTIATE_TEST_SUITE_P(
    Drops, BarrelLanding,
    ::testing::Values(
        LandingCase{"FastOntoABlock",
                    R"({"boxCount": 1, "boxInt": [{"xposition": 240, "yposition": 320, "width": 120,
                        "height": 40, "rotation": 0}]})",
                    176, 276, true},
        LandingCase{"JustOverTheTriggerOntoABlock",
                    R"({"boxCount": 1, "boxInt": [{"xposition": 240, "yposition": 320, "width": 120,
                        "height": 40, "rotation": 0}]})",
                    226, 276, true},
        LandingCase{"GentlyOntoABlock",
                    R"({"boxCount": 1, "boxInt": [{"xposition": 240, "yposition": 320, "width": 120,
                        "height": 40, "rotation": 0}]})",
                    246, 276, false},
        LandingCase{
            "FastOntoAPiston",
            R"({"pistonCount": 1, "pistonInt": [{"xposition": 240, "yposition": 320, "width": 120,
                        "height": 40, "rotation": 0, "power": 0}]})",
            176, 276, false},
        LandingCase{"FastOntoTheFloor", "{}", 200, 315.5f, true}),
    [](const ::testing::TestParamInfo<LandingCase>& param) {
      return std::string(param.param.name);
    });

TEST_F(PieceScene, BarrelMovingLeftIntoAWallDoesNotExplode) {
  // Rolling on the floor, thrown hard at the left wall.
  build(R"({"explosionCount": 1, "explosionInt": [{"xposition": 300, "yposition": 325, "width": 30,
                                                  "height": 30}]})"_json);
  DisplayObject& barrel = only("assets/explosive.png");
  // Speed to the left is negative. The barrel is thrown harder than in the rightward test below,
  // 700 against 400, and must still stay whole, so the trigger goes by signed speed.
  setVelocity(barrel, -700, 0);
  start();
  float rightmost = -1e9f, leftmost = 1e9f;
  for (int frame = 0; frame < 120; ++frame) {
    game.frames(1);
    rightmost = std::max(rightmost, velocity(barrel).x);
    leftmost = std::min(leftmost, barrel.x());
  }
  // Wall face 18.5, half width 15 and 1 to spare: a centre below 34.5 means it arrived.
  EXPECT_LT(leftmost, 18.5f + 15 + 1) << "it reached the wall";
  ASSERT_LE(rightmost, 150) << "the rebound alone would set it off";
  EXPECT_TRUE(plays("sounds/explosion.mp3").empty());
  EXPECT_TRUE(images("assets/explosion.png").empty());
}

TEST_F(PieceScene, BarrelRollingRightFastGoesOff) {
  build(R"({"explosionCount": 1, "explosionInt": [{"xposition": 300, "yposition": 325, "width": 30,
                                                  "height": 30}]})"_json);
  setVelocity(only("assets/explosive.png"), 400, 0);
  start();
  game.frames(60);
  EXPECT_EQ(plays("sounds/explosion.mp3").size(), 1u);
}

// The sweep after a barrel went off on a block, with a man 80 to its right.
class BarrelBlast : public PieceScene {
 protected:
  struct Blast {
    // Counted in steps of 15 degrees, clockwise from the right: 0 points at the man, 6 straight
    // down, 18 straight up.
    std::set<int> rayAngles;   // where the blast rays were drawn, in whole 15 degrees
    std::set<int> rockAngles;  // where the blast fragments were made
    std::vector<float> rockDistances;
  };

  /// The barrel stands on a wide block, a man 80 to its right; `shield`
  /// adds a block between them.
  Blast explode(bool shield) {
    // The block's top is at 250, so the barrel, dropped from 120 with radius 14, goes off at 236,
    // the man's own height. The man at 230 is then 80 to its right.
    nlohmann::json record = R"({
      "boxCount": 1,
      "boxInt": [{"xposition": 200, "yposition": 270, "width": 260, "height": 40, "rotation": 0}],
      "explosionCount": 1, "explosionInt": [{"xposition": 150, "yposition": 120, "width": 30, "height": 30}],
      "manCount": 1, "manInt": [{"xposition": 230, "yposition": 236}]
    })"_json;
    if (shield) {
      record["squareCount"] = 1;
      // A square swaps its sides, so 50 by 10 stands as a wall 10 wide from y 190 to 240, across
      // the line at 236.
      record["squareInt"] = {
          {{"xposition", 190}, {"yposition", 215}, {"width", 50}, {"height", 10}}};
    }
    build(record);
    DisplayObject& barrel = only("assets/explosive.png");
    start();
    Blast blast;
    // Fragments fly off after they are made, so each object is measured only at first sight.
    std::set<DisplayObject*> seen;
    auto look = [&] {
      const auto angle = [&barrel](const DisplayObject& o) {
        // The remainder folds 24 back to 0: an angle of 359 rounds to step 24, which points right
        // like 0.
        return static_cast<int>(std::lround(angleTo(barrel.x(), barrel.y(), o.x(), o.y()) / 15)) %
               24;
      };
      for (DisplayObject* o : objects()) {
        if (seen.count(o)) continue;
        if (imagePath(*o) == "assets/explosion.png") {
          seen.insert(o);
          blast.rayAngles.insert(angle(*o));  // a ray's anchor is the probe's centre
        } else if (imagePath(*o) == "assets/circle2.png" && o->width() == 15 &&
                   vimbrel::tagOf(*o) == "circle") {
          seen.insert(o);
          blast.rockAngles.insert(angle(*o));
          blast.rockDistances.push_back(std::hypot(o->x() - barrel.x(), o->y() - barrel.y()));
        }
      }
    };
    // Once it has gone off, the sweep runs first in every frame; looking
    // right after it sees the fragments before the probe pushes them away.
    engine::FrameListeners& frames = game.engine().frameListeners();
    // Zero stands for not yet added, so look is registered once, after the first frame that puts
    // the sound in the log.
    engine::ListenerId looking = 0;
    for (int frame = 0; frame < 150; ++frame) {
      game.frames(1);
      if (!looking && !plays("sounds/explosion.mp3").empty()) looking = frames.add(look);
    }
    // look holds references to locals of this function and must be gone before they are.
    frames.remove(looking);
    EXPECT_EQ(plays("sounds/explosion.mp3").size(), 1u);
    return blast;
  }
};

TEST_F(BarrelBlast, OpenSpaceTowardAManGetsARayAndAFragment) {
  const Blast blast = explode(false);
  EXPECT_TRUE(blast.rayAngles.count(0)) << "no ray toward the man";
  EXPECT_TRUE(blast.rockAngles.count(0)) << "no fragment toward the man";
  EXPECT_TRUE(blast.rayAngles.count(18)) << "no ray up into the open";
  // The block it stands on shields everything below.
  EXPECT_FALSE(blast.rayAngles.count(6));
  EXPECT_FALSE(blast.rockAngles.count(6));
  // Ray and fragment come in pairs: where one is held back, so is the other.
  EXPECT_EQ(blast.rayAngles, blast.rockAngles);
  for (float d : blast.rockDistances)
    EXPECT_TRUE(std::abs(d - 50) < 0.5 || std::abs(d - 100) < 0.5) << d;
}

TEST_F(BarrelBlast, BlockBetweenShieldsTheMan) {
  const Blast blast = explode(true);
  EXPECT_FALSE(blast.rayAngles.count(0));
  EXPECT_FALSE(blast.rockAngles.count(0));
  // Without this the test could pass by absence: with no sweep at all there would be no ray toward
  // the man either.
  EXPECT_TRUE(blast.rayAngles.count(18)) << "the sweep ran";
}

TEST_F(PieceScene, BarrelSweepRunsTwentyFiveFramesAndLeavesTheBarrelSpent) {
  // It goes off on a small post, far from walls: only straight down is shielded.
  build(R"({
    "squareCount": 1, "squareInt": [{"xposition": 240, "yposition": 222, "width": 4, "height": 4}],
    "explosionCount": 1, "explosionInt": [{"xposition": 240, "yposition": 100, "width": 30, "height": 30}]
  })"_json);
  DisplayObject& barrel = only("assets/explosive.png");
  start();
  int tinted = 0;
  for (int frame = 1; frame <= 120 && !tinted; ++frame) {
    game.frames(1);
    if (barrel.fill().r == 0) tinted = frame;
  }
  ASSERT_GT(tinted, 0) << "it never went off";
  // The frame that tints the barrel already handles the first angle. With 23 more, 24 of the 25
  // angles are done, one of them shielded, which leaves 23 rays.
  game.frames(23);
  EXPECT_EQ(images("assets/explosion.png").size(), 23u);
  game.frames(1);
  EXPECT_EQ(images("assets/explosion.png").size(), 24u) << "25 angles, one shielded";
  game.frames(60);
  const auto rays = images("assets/explosion.png");
  EXPECT_EQ(rays.size(), 24u) << "the sweep ended";
  // Every other ray reaches only half-way back, from the probe 100 out.
  int near = 0, far = 0;
  for (const DisplayObject* ray : rays) {
    EXPECT_EQ(ray->width(), 10);
    EXPECT_TRUE(ray->height() == 50 || ray->height() == 100) << ray->height();
    (ray->height() == 50 ? near : far) += 1;
  }
  EXPECT_EQ(near, 12);
  EXPECT_EQ(far, 12);
  const auto probes = tagged("non-circle");
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_FALSE(probes[0]->isVisible());
  // Steps of 15 degrees bring the 25th angle back to the first, as 24 of them make a full turn.
  EXPECT_NEAR(angleTo(barrel.x(), barrel.y(), probes[0]->x(), probes[0]->y()), 15, 2)
      << "the probe stays where the sweep ended";
  // Thrown down onto the post again, it stays quiet.
  setVelocity(barrel, 0, 400);
  game.frames(60);
  EXPECT_EQ(plays("sounds/explosion.mp3").size(), 1u);
}

// ---------------------------------------------------------------------------
// See-saw

TEST_F(PieceScene, SeeSawSidePostsOpenOnTheFirstStep) {
  build(
      R"({"seesawCount": 1, "seesawInt": [{"xposition": 240, "yposition": 250, "width": 3, "height": 100,
                                            "rotation": 90}]})"_json);
  const auto plank = tagged("top");
  ASSERT_EQ(plank.size(), 1u);
  // At 90 degrees the recorded height of 100 runs across and the width of 3 is the thickness; the
  // record's point is the middle of the plank's lower edge.
  EXPECT_TRUE(boundsNear(drawnBounds(*plank[0]), {190, 247, 290, 250}));
  const auto left = tagged("left"), right = tagged("right");
  ASSERT_EQ(left.size(), 1u);
  ASSERT_EQ(right.size(), 1u);
  // Each post is 1 wide and 25 tall and stands near one end of the plank.
  EXPECT_TRUE(boundsNear(drawnBounds(*left[0]), {191, 240, 192, 265}));
  EXPECT_TRUE(boundsNear(drawnBounds(*right[0]), {289, 240, 290, 265}));
  game.frames(10);
  EXPECT_FALSE(vimbrel::pieceOf(*left[0])->post()->rampCol) << "nothing steps before the start";

  start();
  game.frames(1);
  EXPECT_TRUE(vimbrel::pieceOf(*left[0])->post()->rampCol);
  EXPECT_TRUE(vimbrel::pieceOf(*right[0])->post()->rampCol);
  game.frames(60);
  // Held at its pivot, it rests on the block's top corner.
  EXPECT_NEAR(plank[0]->x(), 240, 0.5);
  EXPECT_NEAR(plank[0]->y(), 250, 0.5);
}

TEST_F(PieceScene, BallOnOneEndTipsTheSeeSawOntoTheFloor) {
  // Its pivot block stands on the floor, 14 below the pivot point.
  build(R"({
    "seesawCount": 1, "seesawInt": [{"xposition": 240, "yposition": 325.5, "width": 3, "height": 100,
                                     "rotation": 90}],
    "circleCount": 1, "circleInt": [{"xposition": 200, "yposition": 280, "width": 30, "height": 30}]
  })"_json);
  // at(0) throws if there is no plank, so a failed build ends the test here.
  DisplayObject& plank = *tagged("top").at(0);
  start();
  game.frames(90);
  // The left end rests on the floor: turned back by about asin(14 / 50).
  EXPECT_NEAR(plank.rotation(), 90 - 16.3, 1.5);
  // Level, the plank's top would be at 322.5; the right end rises by about 14 as the left one
  // sinks by as much.
  EXPECT_LT(drawnBounds(plank).top, 312) << "the right end is up";
  EXPECT_NEAR(plank.x(), 240, 0.5) << "held at its pivot";
  EXPECT_NEAR(plank.y(), 325.5, 0.5);
}

TEST_F(PieceScene, BallRollsThroughAnOpenSeeSawPost) {
  // The see-saw stands on the floor; a small ball rolls in under its plank's right end.
  build(R"({
    "seesawCount": 1, "seesawInt": [{"xposition": 240, "yposition": 325.5, "width": 3, "height": 100,
                                     "rotation": 90}],
    "circleCount": 1, "circleInt": [{"xposition": 400, "yposition": 334.5, "width": 10, "height": 10}]
  })"_json);
  DisplayObject& ball = only("assets/circle2.png");
  setVelocity(ball, -150, 0);
  start();
  float leftmost = 1e9f;
  for (int frame = 0; frame < 180; ++frame) {
    game.frames(1);
    leftmost = std::min(leftmost, ball.x());
  }
  // The right post's outer face is at x 290, so a ball held there would keep its centre beyond
  // that.
  EXPECT_LT(leftmost, 290 - 5) << "the ball stopped at the right post";
}

// ---------------------------------------------------------------------------
// Piston

TEST_F(PieceScene, PistonsStrokeByTheirPowerOnlyOnceStarted) {
  build(R"({"pistonCount": 3, "pistonInt": [
      {"xposition": 100, "yposition": 200, "width": 25, "height": 50, "rotation": 0, "power": 5},
      {"xposition": 240, "yposition": 200, "width": 25, "height": 50, "rotation": 0, "power": -2},
      {"xposition": 380, "yposition": 200, "width": 25, "height": 50, "rotation": 0, "power": 7}]})"_json);
  const auto pistons = tagged("piston");
  ASSERT_EQ(pistons.size(), 3u);
  DisplayObject& five = *pistons[0];
  DisplayObject& minusTwo = *pistons[1];
  DisplayObject& seven = *pistons[2];
  // Power picks the picture, and its sign the direction: -2 uses the light one and is mirrored.
  EXPECT_EQ(imagePath(five), "assets/thruster.png");
  EXPECT_EQ(imagePath(minusTwo), "assets/lightThruster.png");
  EXPECT_EQ(imagePath(seven), "assets/heavyThruster.png");
  EXPECT_EQ(five.xScale(), 1);
  EXPECT_EQ(minusTwo.xScale(), -1);
  EXPECT_EQ(seven.xScale(), 1);
  EXPECT_EQ(plays("sounds/piston.wav").size(), 3u) << "one cue per piston, as the level is built";

  game.frames(60);
  EXPECT_EQ(five.x(), 100);
  EXPECT_EQ(minusTwo.x(), 240);

  start();
  // With the frame inside start() this makes 11. The 13 that follow bring it to 24, which is 400
  // ms at 60 frames a second.
  game.frames(10);  // part way
  EXPECT_GT(five.x(), 100);
  EXPECT_LT(five.x(), 110);
  EXPECT_LT(minusTwo.x(), 240);
  game.frames(13);  // 400 ms since the start
  // The stroke is not one fixed multiple of the power: 5 moves 10 to the right in 400 ms, -2 moves
  // 5 to the left in 600 ms, and 7 does not move.
  EXPECT_FLOAT_EQ(five.x(), 110);
  EXPECT_GT(minusTwo.x(), 235);
  game.frames(12);  // 600 ms
  EXPECT_FLOAT_EQ(minusTwo.x(), 235);
  game.frames(30);
  EXPECT_FLOAT_EQ(five.x(), 110);
  EXPECT_FLOAT_EQ(minusTwo.x(), 235);
  EXPECT_EQ(seven.x(), 380);
  EXPECT_EQ(five.y(), 200);
  EXPECT_EQ(plays("sounds/piston.wav").size(), 3u) << "moving plays no cue";
}

TEST_F(PieceScene, PistonBodyMovesWithItsStroke) {
  build(R"({"pistonCount": 1, "pistonInt": [
      {"xposition": 100, "yposition": 200, "width": 20, "height": 40, "rotation": 0, "power": 10}]})"_json);
  start();
  game.frames(30);
  // Power 10 moves the piston 20, from 100 to 120, and half its width of 20 on each side gives
  // 110..130.
  EXPECT_TRUE(hasShape(staticShapes(), {110, 180, 130, 220}));
}

// A ball dropped onto a flat piston gets a push by the piston's power.
class PistonPush : public PieceScene, public ::testing::WithParamInterface<double> {};

TEST_P(PistonPush, BallLandingOnAPistonIsPushedByItsPower) {
  const double power = GetParam();
  nlohmann::json record = R"({
    "pistonCount": 1, "pistonInt": [{"xposition": 240, "yposition": 330, "width": 60, "height": 20,
                                     "rotation": 0}],
    "circleCount": 1, "circleInt": [{"xposition": 240, "yposition": 240, "width": 30, "height": 30}]
  })"_json;
  record["pistonInt"][0]["power"] = power;
  build(record);
  DisplayObject& ball = only("assets/circle2.png");
  start();
  game.frames(30);  // the stroke is over before the ball lands
  // With no sideways speed before landing, what is measured later comes from the contact.
  EXPECT_EQ(velocity(ball).x, 0);
  game.frames(60);  // landed, with a little hop
  ASSERT_NEAR(ball.y(), 320 - 14, 0.5) << "the ball rests on the piston";
  const float vx = velocity(ball).x;
  if (power == 0) {
    EXPECT_EQ(vx, 0);
  } else {
    // Multiplying by the power handles both signs: at -5 the speed must be below -1, at 5 above 1.
    EXPECT_GT(vx * power, 5) << "pushed the way the power points";
  }
}

// One push each way, and zero to show that a piston without power leaves the ball's path straight.
INSTANTIATE_TEST_SUITE_P(Powers, PistonPush, ::testing::Values(5.0, -5.0, 0.0));

TEST_F(PieceScene, PistonPushesAWreckingRodAtItsMiddle) {
  // A rod hangs still; at its left a piston that does not stroke just touches its middle.
  build(R"({
    "wreckingCount": 1, "wreckingInt": [{"xBass": 240, "yBass": 100, "xBall": 240, "yBall": 200,
                                         "width": 30, "height": 30}],
    "pistonCount": 1, "pistonInt": [{"xposition": 228, "yposition": 150, "width": 20, "height": 40,
                                     "rotation": 0, "power": 7}]
  })"_json);
  // The rod spans y 100 to 200 and the piston is centred at 150, its right face at 238. A piston
  // of power 7 stays put, as the stroke test shows, so the push comes from contact alone.
  DisplayObject& ball = *game.game().addObject.ball[1].get();
  start();
  game.frames(30);
  // Pushed at its top, where it hangs from the anchor, the rod would not move.
  EXPECT_GT(ball.x(), 240.5) << "the push at the rod's middle swings the ball away from the piston";
}
