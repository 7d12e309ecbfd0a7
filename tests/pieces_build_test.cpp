// What the builder makes of a design record: how many pieces, drawn where
// and how large, with which bodies, in which order.
#include "piece_scene.h"

using namespace piece_testing;

// ---------------------------------------------------------------------------
// The builder

TEST_F(PieceScene, CountsDecideHowManyPiecesAreBuilt) {
  // Entering the game may already have logged errors, so only growth of the count matters.
  const std::size_t errorsBefore = game.events("error").size();
  // Four ways a count can meet its list: three circle records with a count of 2, one piston record
  // with a count of 0, a bouncer record with no count, and a ring count of 3 with a null in the
  // middle.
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
  // Fatal, because the lines below index the list and would read past its end with fewer circles.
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
  // The index counts places in the list, not pieces built: the second ring found stems from the
  // third record.
  EXPECT_EQ(vimbrel::pieceOf(*rings[1])->index, 3);
  EXPECT_EQ(rings[1]->x(), 300);

  game.frames(5);
  EXPECT_EQ(game.events("error").size(), errorsBefore);
}

TEST_F(PieceScene, EmptyRecordBuildsTheWallsAlone) {
  build(nlohmann::json::object());
  EXPECT_TRUE(pieces().empty());
  const auto shapes = staticShapes();
  // The exact count matters, since hasShape() only asks whether a box is in the list and would let
  // a fifth shape by.
  EXPECT_EQ(shapes.size(), 4u);
  EXPECT_TRUE(hasShape(shapes, {15.5f, 77.5f, 18.5f, 342.5f}));    // left
  EXPECT_TRUE(hasShape(shapes, {461.5f, 77.5f, 464.5f, 342.5f}));  // right
  EXPECT_TRUE(hasShape(shapes, {15, 339.5f, 465, 342.5f}));        // floor
  EXPECT_TRUE(hasShape(shapes, {15, 74.5f, 465, 77.5f}));          // ceiling
}

// No record is saved here, so the levels are entered with the designs the game starts with. Their
// own static pieces stand beside the walls, which is why the number of shapes is left open.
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
  // Becomes the end of the test's name, so it must be unique and made of letters, digits or
  // underscores, as GoogleTest demands.
  const char* name;
  const char* record;
  const char* tag;  // the piece to look at
  Bounds drawn;
  // What the object reports in degrees, which need not be the record's value: a box recorded at 45
  // stays at 0.
  float rotation;
  bool bodyOverDrawing;  // the static body covers exactly what is drawn
};

class BuiltPiece : public PieceScene, public ::testing::WithParamInterface<DrawnCase> {};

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

// The record's point means something else for each kind. For a bar it is the middle of the left
// end, so 50 by 4 at 100, 200 turned by 90 runs down from y 200 to 250. For a bouncer it is the
// lower left corner: 15 by 50 covers 100..115 by 150..200 unturned, and a quarter turn clockwise
// carries it to 100..150 by 200..215. Squares, boxes and men are centred on it.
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

// The record's scale shrinks the picture only: half size draws 30 tall, yet the body still spans
// 60, from 170 to 230. The loop expects the same three boxes around both men.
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

// Both balls sit 40 right of and 60 below their anchors and differ only in place and swing, so a
// difference in rod or motion would come from swing.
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
  // hypot(40, 60) is 72.11, and the rod's length is rounded up to 73.
  EXPECT_EQ(rods[1]->height(), std::ceil(std::hypot(40.0, 60.0)));
  EXPECT_EQ(ball[1]->width(), ball[2]->width());

  start();
  game.frames(40);
  // Both swing alike, 200 apart.
  EXPECT_NEAR(ball[2]->x() - ball[1]->x(), 200, 0.01);
  EXPECT_NEAR(ball[2]->y(), ball[1]->y(), 0.01);
  EXPECT_LT(ball[1]->x(), 150);  // and they did swing
}

// The record is written with the man first and the circle last, the reverse of the order wanted.
// objects() lists siblings in group order, so a smaller place means drawn earlier and further
// below.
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

// From the centre the corners lie at (50, -30), (-50, 30) and (50, 30). A quarter turn clockwise
// maps (dx, dy) to (-dy, dx), so (50, -30) goes to (30, 50) and the corner 290, 170 becomes 270,
// 250.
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
      // Outlines with another number of points must not reach the assignment below, or a later one
      // would overwrite the triangle's result.
      if (shape.points.size() != 3) return;
      // Corners are matched in any order, since the outline may start at any of them.
      found = std::all_of(c.expected.begin(), c.expected.end(), [&](const engine::Point& want) {
        return std::any_of(shape.points.begin(), shape.points.end(), [&](const engine::Point& p) {
          return std::abs(p.x - want.x) < 0.05f && std::abs(p.y - want.y) < 0.05f;
        });
      });
    });
    EXPECT_TRUE(found) << "rotation " << c.rotation;
  }
}
