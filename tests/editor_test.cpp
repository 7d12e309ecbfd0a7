// The level editor: the palette and the lists it guarantees, dragging,
// holding to delete, the double tap and the property sliders, and that every
// change reaches the editor's copy of the design, never the working file.
#include <gtest/gtest.h>

#include <functional>

#include "editor/add_debug_menu.h"
#include "engine/display/display.h"
#include "engine/input/input.h"
#include "engine/storage/preference_store.h"
#include "play/level_attempt.h"
#include "play/level_design.h"
#include "play/piece.h"
#include "play/piece_kinds.h"
#include "support.h"

using testing_support::HeadlessGame;
using testing_support::readFile;

namespace {

using engine::TouchPhase;

// A small level: two balls, two boxes, a bar, a piston, a wrecking ball, a man and a spill.
nlohmann::json testRecord() {
  // The coordinates double as lookup keys for pieceAt. Ball 1 stands at 300, 300, where a palette
  // piece is also put, so a test that adds a ball has two there. The seesaw has no list here and
  // donutInt is text, so entering the level has to supply the one and replace the other.
  return {
      {"circleCount", 2},
      {"circleInt", {{{"xposition", 300}, {"yposition", 300}, {"width", 50}, {"height", 50}},
                     {{"xposition", 380}, {"yposition", 150}, {"width", 30}, {"height", 30}}}},
      {"boxCount", 2},
      {"boxInt", {{{"xposition", 80}, {"yposition", 300}, {"width", 50}, {"height", 11}},
                  {{"xposition", 160}, {"yposition", 300}, {"width", 40}, {"height", 11}}}},
      {"straightCount", 1},
      {"straightInt", {{{"xposition", 60}, {"yposition", 220}, {"width", 50}, {"height", 3}, {"rotation", 0}}}},
      {"pistonCount", 1},
      {"pistonInt",
       {{{"xposition", 150}, {"yposition", 150}, {"width", 25}, {"height", 50}, {"rotation", 90}, {"power", 3}}}},
      {"wreckingCount", 1},
      {"wreckingInt",
       {{{"xBass", 330}, {"yBass", 140}, {"xBall", 330}, {"yBall", 200}, {"width", 30}, {"height", 30}}}},
      {"manCount", 1},
      {"manInt", {{{"xposition", 420}, {"yposition", 290}, {"scale", 1}, {"order", 1}}}},
      {"spillCount", 1},
      {"spillInt", {{{"xposition", 420}, {"yposition", 220}, {"width", 30}, {"height", 30}}}},
      {"donutInt", "not a list"},
  };
}

// Walks the tree depth first, parent before child and siblings in their order, and appends the
// matches to `out`. pieceAt relies on that order when it takes the last match.
void collect(engine::DisplayObject& object, const std::function<bool(engine::DisplayObject&)>& match,
             std::vector<engine::DisplayObject*>& out) {
  // A removed object is left out with everything below it, so a closed panel or a deleted piece no
  // longer counts as found.
  if (object.removed()) return;
  if (match(object)) out.push_back(&object);
  // The kind is tested first because the cast to Group is unchecked.
  if (object.kind() == engine::DisplayObject::Kind::Group) {
    for (const auto& child : static_cast<engine::Group&>(object).children()) collect(*child, match, out);
  }
}

// Each test gets a game with debug on and testRecord as level 7 in the editor's copy. The helpers
// touch the screen as a player would, then compare three views: the display tree, the design in
// memory and the stored copy.
class Editor : public ::testing::Test {
 protected:
  Editor() : game(debugOptions()) {}
  // Static because it runs in the initializer of `game`, before the fixture has any member to use.
  static engine::Options debugOptions() {
    engine::Options o;
    o.debug = true;
    return o;
  }

  // The order matters: the game is entered before its documents folder is read, and the record is
  // stored before the level is entered, since the level is built from what it finds then.
  void SetUp() override {
    game.enter();
    workingBefore = readFile(workingFile());
    // The other levels stay as in the working file; one entry of the table is replaced.
    nlohmann::json table = nlohmann::json::parse(workingBefore);
    table["level7"] = testRecord();
    ASSERT_TRUE(game.engine().preferences().set(vimbrel::kDesignPreferenceKey, table.dump()));
    enterLevel();
  }
  // Compares the whole text, so even a rewrite with equal values but other spacing fails the test.
  void TearDown() override { EXPECT_EQ(readFile(workingFile()), workingBefore) << "the working file was written"; }

  std::filesystem::path workingFile() { return game.engine().folders().document(vimbrel::kDesignFileName); }
  // Also serves to build the level anew from the stored copy. Pointers to pieces found before such
  // a call must be looked up again. A failing ASSERT here leaves this helper, not the test that
  // called it.
  void enterLevel() {
    game.engine().scenes().gotoScene("stages.level7");
    game.frames(1);
    ASSERT_EQ(game.engine().scenes().currentName(), "stages.level7");
  }
  // The table in memory, by reference. It can be ahead of stored() while a finger is still down.
  nlohmann::json& design() { return game.game().levelDesign["level7"]; }
  // Parses the preference afresh on each call and returns a copy, so indexing the result changes
  // nothing in the store. With nothing stored it gives a null value.
  nlohmann::json stored() {
    auto text = game.engine().preferences().get(vimbrel::kDesignPreferenceKey);
    return text ? nlohmann::json::parse(*text)["level7"] : nlohmann::json();
  }

  // Searches the whole stage, hidden objects included. The pointers are borrowed from the display
  // tree.
  std::vector<engine::DisplayObject*> find(const std::function<bool(engine::DisplayObject&)>& match) {
    std::vector<engine::DisplayObject*> out;
    collect(game.engine().display().stage(), match, out);
    return out;
  }
  // The pieces of a level standing at x, y with this tag.
  engine::DisplayObject* pieceAt(float x, float y, const std::string& tag) {
    // x and y are compared in the parent's coordinates, within half a unit. The tag must match
    // exactly, and an empty tag matches pieces whose tag is empty, such as boxes and bars.
    auto found = find([&](engine::DisplayObject& o) {
      const vimbrel::Piece* p = vimbrel::pieceOf(o);
      return p && p->pID == tag && std::abs(o.x() - x) < 0.5f && std::abs(o.y() - y) < 0.5f;
    });
    // With several at one place the last in display order wins. After a ball is added on top of
    // ball 1, this gives the new one.
    return found.empty() ? nullptr : found.back();
  }
  // Pieces are passed over, so a ball in the level is not taken for the palette icon that shows
  // the same kind.
  engine::Image* imageOf(const std::string& path) {
    auto found = find([&](engine::DisplayObject& o) {
      return o.kind() == engine::DisplayObject::Kind::Image && !vimbrel::pieceOf(o) &&
             static_cast<engine::Image&>(o).path() == path;
    });
    return found.empty() ? nullptr : static_cast<engine::Image*>(found.front());
  }

  void touch(TouchPhase phase, float x, float y) { game.touch(phase, x, y); }
  void tap(float x, float y) { game.tap(x, y); }
  // Two taps on one spot open the panel of the piece there, and two more close it again.
  void doubleTap(float x, float y) {
    tap(x, y);
    game.frames(10);
    tap(x, y);
  }
  // Goes by way of the halfway point: 300, 300 to 260, 250 passes 280, 275. The finger lifts where
  // it last moved, so the release adds no distance of its own.
  void drag(float x, float y, float toX, float toY) {
    touch(TouchPhase::Began, x, y);
    touch(TouchPhase::Moved, (x + toX) / 2, (y + toY) / 2);
    touch(TouchPhase::Moved, toX, toY);
    touch(TouchPhase::Ended, toX, toY);
  }
  // A slider of the panel in slot 1 to 4, from its value to another.
  void slide(int slot, int from, int to) {
    // Slots 1 and 2 are the left column, 3 and 4 the right, and the 10 added to the top puts the
    // finger on the track. One unit of value is one unit of screen: slide(1, 0, 60) drags from 25,
    // 35 to 85, 35. `from` has to be the present value, or the touch misses the handle.
    constexpr float kLeft[] = {25, 25, 150, 150}, kTop[] = {25, 55, 25, 55};
    const float left = kLeft[slot - 1], y = kTop[slot - 1] + 10;
    drag(left + static_cast<float>(from), y, left + static_cast<float>(to), y);
  }

  // Where the handle of the slider in slot 1 to 4 stands: its value.
  int handleValue(int slot) {
    // The same places as in slide; the two tables must be changed together.
    constexpr float kLeft[] = {25, 25, 150, 150}, kTop[] = {25, 55, 25, 55};
    // The handle is known by its width of 17 and by the place of the slider that holds it, so a
    // change to either in the panel has to be made here too.
    auto handles = find([&](engine::DisplayObject& o) {
      const engine::Group* slider = o.parent();
      return o.kind() == engine::DisplayObject::Kind::Rect && o.width() == 17 && slider &&
             slider->x() == kLeft[slot - 1] && slider->y() == kTop[slot - 1];
    });
    // The handle's x inside its slider is the value. Anything but exactly one match gives -1,
    // which tells a missing panel from a value of 0.
    return handles.size() == 1 ? static_cast<int>(std::lround(handles[0]->x())) : -1;
  }
  // Matches the whole text. It tells that the label exists, not that it is visible.
  bool labelShown(const std::string& text) {
    return !find([&](engine::DisplayObject& o) {
              return o.kind() == engine::DisplayObject::Kind::Text && static_cast<engine::Text&>(o).text() == text;
            }).empty();
  }

  HeadlessGame game;
  std::string workingBefore;
};

constexpr float kPaletteY = 100;
// Screen x for a tap while the palette is unscrolled: place 0 is at 40 and place 9 at 400. Place
// 11 comes to 480, which is why the man and the barrel need a slide first.
float iconX(int place) { return 40 + 40 * static_cast<float>(place); }

}  // namespace

// Nothing is touched here: entering the level with the editor on is enough to complete the record
// and store it.
TEST_F(Editor, PaletteGivesEveryKindItsListAndCountAndStoresThem) {
  const nlohmann::json record = stored();
  for (const vimbrel::PieceKind& kind : vimbrel::pieceKinds()) {
    const std::string k(kind.name);
    EXPECT_TRUE(record[k + "Int"].is_array()) << k;
    EXPECT_TRUE(record[k + "Count"].is_number()) << k;
  }
  // Missing lists hold the default placement and count 0; existing ones are kept.
  EXPECT_EQ(record["seesawInt"], nlohmann::json::parse(
                                     R"([{"xposition":300,"yposition":300,"width":3,"height":100,"rotation":90}])"));
  // The count decides how many are built, so the placement in the list waits unused until the
  // count rises.
  EXPECT_EQ(record["seesawCount"], 0);
  EXPECT_EQ(record["circleCount"], 2);
  EXPECT_EQ(record["circleInt"].size(), 2u);
  // A list that is no list is kept aside, and the kind starts afresh.
  EXPECT_EQ(record["donutInt.damaged"], "not a list");
  // The new list starts with the one default placement, like that of a kind which had none.
  EXPECT_EQ(record["donutInt"].size(), 1u);
  EXPECT_FALSE(pieceAt(300, 300, "top")) << "a default placement with count 0 builds nothing";

  // The icons in palette order: the man before the barrel.
  const std::pair<const char*, int> icons[] = {{"assets/circle2.png", 0},  {"assets/wreckingBallMenu.png", 3},
                                               {"assets/seesaw.png", 10}, {"assets/mainMenu/man-complete.png", 11},
                                               {"assets/explosive.png", 12}};
  for (const auto& [path, place] : icons) {
    engine::Image* icon = imageOf(path);
    ASSERT_TRUE(icon) << path;
    // This x is the icon's own, inside its parent, so it is 20 less than the screen x that iconX
    // gives.
    EXPECT_FLOAT_EQ(icon->x(), 20 + 40 * static_cast<float>(place)) << path;
  }
}

// Follows one new ball from the tap through memory, store and screen, then drags it to see that
// piece and record belong together.
TEST_F(Editor, PaletteTouchAddsAPieceWithItsRecordAndASlideOnlyScrolls) {
  tap(iconX(0), kPaletteY);
  EXPECT_EQ(design()["circleCount"], 3);
  EXPECT_EQ(stored()["circleCount"], 3);
  ASSERT_EQ(stored()["circleInt"].size(), 3u) << "the record is written at once";
  EXPECT_EQ(stored()["circleInt"][2], nlohmann::json::parse(
                                          R"({"xposition":300,"yposition":300,"width":50,"height":50})"));
  engine::DisplayObject* ball = pieceAt(300, 300, "circle");
  ASSERT_TRUE(ball);
  // Piece indexes count from 1 and the JSON list from 0, so index 3 stands for circleInt[2].
  EXPECT_EQ(vimbrel::pieceOf(*ball)->index, 3);
  EXPECT_FLOAT_EQ(ball->width(), 50);

  // The third ball, dragged, moves its own record.
  drag(300, 300, 260, 250);
  // Balls 1 and 3 both lay under the finger. The one on top took the drag, and it changed its
  // record in place instead of appending a fourth.
  ASSERT_EQ(stored()["circleInt"].size(), 3u);
  EXPECT_EQ(stored()["circleInt"][2], nlohmann::json::parse(
                                          R"({"xposition":260,"yposition":250,"width":50,"height":50})"));

  // Starts on the square's icon at 120 and ends at 60. A piece is added by a tap that stays put,
  // not by the touch going down.
  drag(iconX(2), kPaletteY, iconX(2) - 60, kPaletteY);
  EXPECT_EQ(design()["squareCount"], 0) << "a sideways slide adds nothing";
}

TEST_F(Editor, DraggingWritesThePlaceIntoTheRecordAndStoresOnRelease) {
  // The phases are sent one by one, since drag() would lift the finger before the state in between
  // could be checked.
  touch(TouchPhase::Began, 300, 300);
  touch(TouchPhase::Moved, 320, 305);
  touch(TouchPhase::Moved, 340, 310);
  EXPECT_EQ(design()["circleInt"][0]["xposition"], 340);
  EXPECT_EQ(stored()["circleInt"][0]["xposition"], 300) << "stored when the finger lifts";
  touch(TouchPhase::Ended, 340, 310);
  EXPECT_EQ(stored()["circleInt"][0]["xposition"], 340);
  EXPECT_EQ(stored()["circleInt"][0]["yposition"], 310);
  // Longer than the 61 frames that delete a held piece, so a hold still counting after the drag
  // would show.
  game.frames(70);
  EXPECT_TRUE(pieceAt(340, 310, "circle")) << "a dragged piece is kept";

  // A man dragged for half a second is neither deleted nor chosen.
  touch(TouchPhase::Began, 420, 290);
  touch(TouchPhase::Moved, 430, 290);
  // The finger rests after a small move. The move has to end both readings of the touch, the hold
  // that deletes and the tap that chooses.
  game.frames(30);
  touch(TouchPhase::Ended, 430, 290);
  game.frames(70);
  engine::DisplayObject* man = pieceAt(430, 290, "man2");
  ASSERT_TRUE(man);
  // Full alpha is the sign that the man was not chosen.
  EXPECT_FLOAT_EQ(man->alpha(), 1);
  EXPECT_EQ(stored()["manInt"][0]["xposition"], 430);
}

TEST_F(Editor, WithTheGridOnADragLandsOnIt) {
  auto& keys = game.engine().keys();
  // The key toggles the grid. The frame after it lets the game handle the key before the drag
  // begins.
  keys.push({"g"});
  game.frames(1);
  ASSERT_TRUE(game.game().addDebugMenu.snapping());
  // Both coordinates go to the nearest grid place, up or down: 322 becomes 320 and 308 becomes
  // 310.
  drag(300, 300, 322, 308);
  EXPECT_EQ(stored()["circleInt"][0]["xposition"], 320);
  EXPECT_EQ(stored()["circleInt"][0]["yposition"], 310);
  keys.push({"g"});
  game.frames(1);
  // The ball is picked up from its snapped place, and with the grid off the 342 is kept as it is.
  drag(320, 310, 342, 318);
  EXPECT_EQ(stored()["circleInt"][0]["xposition"], 342);
}

TEST_F(Editor, HoldingAPieceDeletesItAndItsRecordAndRenumbersTheOnesBehind) {
  touch(TouchPhase::Began, 80, 300);
  // The finger stays down throughout. The piece has to go while it is held, and the store has to
  // follow without waiting for the release.
  game.frames(61);
  EXPECT_FALSE(pieceAt(80, 300, ""));
  EXPECT_EQ(stored()["boxCount"], 1);
  ASSERT_EQ(stored()["boxInt"].size(), 1u);
  // The record behind moved up into the gap, so list and count still agree.
  EXPECT_EQ(stored()["boxInt"][0]["xposition"], 160);
  touch(TouchPhase::Ended, 80, 300);

  // The second box now stands for record 1: dragging it moves that record.
  engine::DisplayObject* box = pieceAt(160, 300, "");
  ASSERT_TRUE(box);
  // The box was built as number 2. Without the new number its next drag would write to a second
  // record that no longer exists.
  EXPECT_EQ(vimbrel::pieceOf(*box)->index, 1);
  drag(160, 300, 200, 300);
  EXPECT_EQ(stored()["boxInt"][0]["xposition"], 200);
  EXPECT_EQ(stored()["boxInt"].size(), 1u);
}

TEST_F(Editor, AQuickTapDeletesNothing) {
  tap(80, 300);
  // Waits past the time a hold needs, so a hold that went on counting after the release would be
  // caught.
  game.frames(70);
  EXPECT_TRUE(pieceAt(80, 300, ""));
  EXPECT_EQ(stored()["boxCount"], 2);
}

TEST_F(Editor, DoubleTapOpensAndClosesThePieceSliders) {
  auto& debugMenu = game.game().addDebugMenu;
  // The bar is 50 wide round x 60 and so reaches from 35 to 85; 70 is on it but off its centre.
  doubleTap(70, 220);  // on the bar
  ASSERT_TRUE(debugMenu.panelOpen());
  for (const char* label : {"Width", "Height", "Rotation", "Extra Width"}) {
    // Exactly one of each label, so a panel built twice would fail as well.
    EXPECT_EQ(find([&](engine::DisplayObject& o) {
                return o.kind() == engine::DisplayObject::Kind::Text &&
                       static_cast<engine::Text&>(o).text() == label;
              }).size(), 1u) << label;
  }
  // The two taps together must not add up to a hold.
  game.frames(70);
  EXPECT_TRUE(pieceAt(60, 220, "")) << "the double tap keeps the bar";
  doubleTap(70, 220);
  EXPECT_FALSE(debugMenu.panelOpen());
  // The panel's objects have to leave the display too, not just its open flag.
  EXPECT_TRUE(find([](engine::DisplayObject& o) {
                return o.kind() == engine::DisplayObject::Kind::Text && static_cast<engine::Text&>(o).text() == "X";
              }).empty());
}

TEST_F(Editor, ScaleSliderResizesTheBallAndTheRebuiltLevelShowsIt) {
  doubleTap(300, 300);
  ASSERT_TRUE(game.game().addDebugMenu.panelOpen());
  engine::DisplayObject* ball = pieceAt(300, 300, "circle");
  ASSERT_TRUE(ball);
  // The handle stands at the slider's left, 25, plus the ball's width of 50. Moving it to 105 asks
  // for 105 - 25 = 80.
  touch(TouchPhase::Began, 75, 35);
  touch(TouchPhase::Moved, 105, 35);
  EXPECT_FLOAT_EQ(ball->width(), 80) << "live";
  EXPECT_EQ(stored()["circleInt"][0]["width"], 50) << "stored only on release";
  touch(TouchPhase::Ended, 105, 35);
  EXPECT_EQ(stored()["circleInt"][0]["width"], 80);
  EXPECT_EQ(stored()["circleInt"][0]["height"], 80);
  auto& physics = game.engine().physics();
  // After the change of size the ball must still have a body, and one that falls.
  EXPECT_EQ(physics.bodyType(physics.bodyOf(*ball)), engine::BodyType::Dynamic);

  // The X closes the panel.
  tap(280, 25);
  EXPECT_FALSE(game.game().addDebugMenu.panelOpen());

  // Builds the ball again from its record, so this checks the stored size and not the live object.
  enterLevel();
  engine::DisplayObject* rebuilt = pieceAt(300, 300, "circle");
  ASSERT_TRUE(rebuilt);
  EXPECT_FLOAT_EQ(rebuilt->width(), 80);
}

TEST_F(Editor, ThePanelOutlinesItsPieceAndItsXLiesClearOfTheStartButton) {
  // Outlined rectangles in the accent red, besides those the level shows anyway.
  auto outlined = [&] {
    // The accent is recognised by much red and little green. The level has such outlines of its
    // own, hence the list taken before the panel opens.
    return find([](engine::DisplayObject& o) {
      return o.kind() == engine::DisplayObject::Kind::Rect && static_cast<engine::Rect&>(o).strokeWidth() > 0 &&
             static_cast<engine::Rect&>(o).strokeColor().r > 0.9f && static_cast<engine::Rect&>(o).strokeColor().g < 0.2f;
    });
  };
  const auto already = outlined();
  auto marks = [&] {
    std::vector<engine::DisplayObject*> out;
    for (engine::DisplayObject* o : outlined()) {
      // Compared by pointer: whatever was not there at the start belongs to the panel.
      if (std::find(already.begin(), already.end(), o) == already.end()) out.push_back(o);
    }
    return out;
  };
  auto texts = [&](const std::string& text) {
    return find([&](engine::DisplayObject& o) {
      return o.kind() == engine::DisplayObject::Kind::Text && static_cast<engine::Text&>(o).text() == text;
    });
  };
  ASSERT_TRUE(marks().empty());
  doubleTap(70, 220);  // on the bar
  engine::DisplayObject* bar = pieceAt(60, 220, "");
  ASSERT_TRUE(bar);
  ASSERT_EQ(marks().size(), 1u);
  // The outline holds the whole piece, with a little room round it.
  auto encloses = [&](const engine::DisplayObject& mark, const engine::DisplayObject& piece) {
    // The corners are worked out in the piece's own coordinates from its anchor, then carried to
    // the screen, so a turned or scaled piece is judged by where it really stands.
    const engine::Affine world = piece.worldTransform();
    const float left = -piece.anchorX() * piece.width(), top = -piece.anchorY() * piece.height();
    for (const engine::Point corner : {engine::Point{left, top}, engine::Point{left + piece.width(), top},
                                       engine::Point{left, top + piece.height()},
                                       engine::Point{left + piece.width(), top + piece.height()}}) {
      if (!mark.hitTest(world.apply(corner))) return false;
    }
    // The corners alone would pass an outline of the piece's own size; larger both ways is what
    // gives the room round it.
    return mark.width() > piece.width() && mark.height() > piece.height();
  };
  EXPECT_TRUE(encloses(*marks()[0], *bar));

  // The X and the start button do not meet.
  const auto xs = texts("X");
  const auto starts = find([](engine::DisplayObject& o) {
    return o.kind() == engine::DisplayObject::Kind::Image &&
           static_cast<engine::Image&>(o).path() == "assets/startButton.png";
  });
  ASSERT_EQ(xs.size(), 1u);
  ASSERT_EQ(starts.size(), 1u);
  // The box behind the X is taken to be the first child of the group that holds the text.
  const engine::DisplayObject& box = *xs[0]->parent()->children().front();
  const engine::DisplayObject& start = *starts[0];
  // The start button's size is multiplied by its scale, since width() alone is the unscaled size.
  const float startHalfWidth = start.width() * start.xScale() / 2, startHalfHeight = start.height() * start.yScale() / 2;
  // Two upright rectangles are apart when, on at least one axis, their centres are no nearer than
  // the sum of their half sizes. Edges that just touch count as apart.
  const bool apart = std::abs(box.x() - start.x()) >= box.width() / 2 + startHalfWidth ||
                     std::abs(box.y() - start.y()) >= box.height() / 2 + startHalfHeight;
  EXPECT_TRUE(apart) << "the X at " << box.x() << "," << box.y() << " is on the start button";

  // The outline follows the piece as a slider changes it, and goes with the X.
  slide(1, 0, 60);  // Width
  // The outline is given a frame to catch up with the new width.
  game.frames(1);
  ASSERT_EQ(marks().size(), 1u);
  ASSERT_FLOAT_EQ(bar->width(), 110);
  EXPECT_TRUE(encloses(*marks()[0], *bar));
  // It must follow closely too: for a bar of 110 the outline stays below 130.
  EXPECT_LT(marks()[0]->width(), bar->width() + 20);
  tap(box.x(), box.y());
  game.frames(1);
  EXPECT_FALSE(game.game().addDebugMenu.panelOpen());
  EXPECT_TRUE(marks().empty());
}

TEST_F(Editor, BarWidthsAddUpAndRotationIsStored) {
  doubleTap(70, 220);
  EXPECT_EQ(handleValue(1), 0) << "Width adds nothing yet";
  slide(1, 0, 60);  // Width: the record's 50 plus 60
  EXPECT_EQ(stored()["straightInt"][0]["width"], 110);
  // The slider holds an amount to add, not the width itself. It goes back to 0 on release, or the
  // same 60 would be added again by the next touch.
  EXPECT_EQ(handleValue(1), 0) << "what it added is in the stored width now";
  // Starts from the stored 110, so 110 + 61 = 171.
  slide(1, 0, 61);
  EXPECT_EQ(stored()["straightInt"][0]["width"], 171);
  // Rotation is set, not added to: 25 places along this slider come to 90 degrees.
  slide(3, 0, 25);  // Rotation
  EXPECT_EQ(stored()["straightInt"][0]["rotation"], 90);
}

TEST_F(Editor, ThePanelOpensAtThePiecesValuesAndATouchThatMovesNothingStoresNothing) {
  // The piston's power of 3 is changed in the store and the level entered again, so that the panel
  // opens on a piece built with power 0.
  nlohmann::json table = nlohmann::json::parse(*game.engine().preferences().get(vimbrel::kDesignPreferenceKey));
  table["level7"]["pistonInt"][0]["power"] = 0;
  ASSERT_TRUE(game.engine().preferences().set(vimbrel::kDesignPreferenceKey, table.dump()));
  enterLevel();
  doubleTap(150, 150);  // the piston: Width, Height, Power
  EXPECT_EQ(handleValue(2), 50) << "its height";
  // Five places make one unit of power, with 0 at 50: power 3 stands at 65, -6 at 20 and -10 at 0.
  EXPECT_EQ(handleValue(3), 50) << "power 0 stands at the middle, not at -10";
  EXPECT_TRUE(labelShown("Power 0"));
  const nlohmann::json before = stored();
  for (int slot : {1, 2, 3}) {
    // The touch goes to each handle's present place. For slot 3 that is 150 + 50 = 200, at y 35.
    const float x = (slot == 3 ? 150.0f : 25.0f) + static_cast<float>(handleValue(slot)), y = (slot == 2 ? 55 : 25) + 10;
    tap(x, y);  // on the handle, not moved
  }
  // The whole record is compared, so a value rewritten in another form, or a key added by the
  // touch, shows up too.
  EXPECT_EQ(stored(), before);
  doubleTap(150, 150);

  doubleTap(380, 150);  // the small ball: Scale
  EXPECT_EQ(handleValue(1), 30);
  tap(25 + 30, 35);
  EXPECT_EQ(stored(), before);
  engine::DisplayObject* ball = pieceAt(380, 150, "circle");
  ASSERT_TRUE(ball);
  // The store could be unchanged while the ball on the screen had taken another size, so the live
  // width is checked as well.
  EXPECT_FLOAT_EQ(ball->width(), 30);
  doubleTap(380, 150);

  // The spill cannot turn, so its panel offers no Rotation.
  doubleTap(420, 220);
  EXPECT_TRUE(labelShown("Height"));
  EXPECT_FALSE(labelShown("Rotation"));
}

TEST_F(Editor, PowerSliderChangesThePistonAndADragKeepsThePower) {
  doubleTap(150, 150);
  ASSERT_TRUE(game.game().addDebugMenu.panelOpen());
  // The pointer is kept over the slide: the new power changes this same image instead of putting
  // another in its place.
  auto* piston = static_cast<engine::Image*>(pieceAt(150, 150, "piston"));
  ASSERT_TRUE(piston);
  slide(3, 65, 20);  // power 3 opens at 65; 20 is power -6
  EXPECT_DOUBLE_EQ(vimbrel::pieceOf(*piston)->power(), -6);
  EXPECT_EQ(piston->path(), "assets/thruster.png");
  // The scale's sign carries the direction, so code that reads the piston's xScale must expect it
  // below 0.
  EXPECT_LT(piston->xScale(), 0) << "mirrored";
  EXPECT_EQ(stored()["pistonInt"][0]["power"], -6);
  EXPECT_FALSE(find([](engine::DisplayObject& o) {
                 return o.kind() == engine::DisplayObject::Kind::Text &&
                        static_cast<engine::Text&>(o).text() == "Power -6";
               }).empty());
  auto& physics = game.engine().physics();
  // The body is asked for again after the slide, since the change of power may not leave the
  // piston without one.
  EXPECT_TRUE(physics.isAlive(physics.bodyOf(*piston))) << "the piston keeps a body";

  // Closes the panel before the drag.
  doubleTap(150, 150);
  drag(150, 150, 170, 160);
  // A drag writes the place and leaves the other fields of the record as they were.
  EXPECT_EQ(stored()["pistonInt"][0]["power"], -6);
  EXPECT_EQ(stored()["pistonInt"][0]["xposition"], 170);
}

TEST_F(Editor, OrderDigitsSetAndRemoveTheMansMark) {
  doubleTap(420, 290);
  ASSERT_TRUE(game.game().addDebugMenu.panelOpen());
  // The digits stand 15 apart from x 75, so digit 3 is at 75 + 45 = 120.
  tap(75 + 45, 23);  // digit 3
  // The order is stored as text, though the record began with the number 1. Readers have to take
  // both.
  EXPECT_EQ(stored()["manInt"][0]["order"], "3");
  tap(75, 23);  // digit 0
  // Digit 0 takes the key out of the record instead of storing a zero.
  EXPECT_FALSE(stored()["manInt"][0].contains("order"));
  game.frames(70);
  EXPECT_TRUE(pieceAt(420, 290, "man2")) << "the double tap keeps the man";
}

TEST_F(Editor, WreckingBallAndGuideLinesChangeNothing) {
  const nlohmann::json before = stored();
  drag(330, 200, 360, 230);  // the wrecking ball takes no touches
  game.frames(70);
  EXPECT_TRUE(pieceAt(330, 200, "circle"));

  // The horizontal guide is found by its shape, as wide as the content and one unit high.
  auto lines = find([](engine::DisplayObject& o) {
    return o.kind() == engine::DisplayObject::Kind::Rect && o.width() == 480 && o.height() == 1;
  });
  ASSERT_EQ(lines.size(), 1u);
  drag(100, 180, 100, 200);
  // The line takes the finger's y. It is read through the world transform, so the result does not
  // depend on which group holds it.
  EXPECT_FLOAT_EQ(lines[0]->worldTransform().apply({0, 0}).y, 200);
  EXPECT_EQ(stored(), before);
}

TEST_F(Editor, CloseArrowHidesThePaletteAndPiecesStayEditable) {
  // Looked up once and kept: closing hides the icon but leaves it in the tree.
  engine::Image* palettePlace = imageOf("assets/circle2.png");
  ASSERT_TRUE(palettePlace);
  tap(240, 127);
  EXPECT_FALSE(palettePlace->visibleInTree());
  tap(iconX(0), kPaletteY);
  EXPECT_EQ(design()["circleCount"], 2) << "a hidden palette adds nothing";
  drag(300, 300, 320, 320);
  EXPECT_EQ(stored()["circleInt"][0]["xposition"], 320);
  // The arrow that opens stands at y 100 and the one that closes at 127, so a second tap on the
  // same spot would not bring the palette back.
  tap(240, 100);  // the open arrow
  EXPECT_TRUE(palettePlace->visibleInTree());
}

TEST_F(Editor, StrangeRecordsAreKeptAsideAndEditedWithoutHarm) {
  nlohmann::json table = nlohmann::json::parse(*game.engine().preferences().get(vimbrel::kDesignPreferenceKey));
  // Each entry is wrong in its own way: a count that is text, list items that are a number or have
  // text for a place, a count below zero, an object where a list belongs, and a null among the
  // men.
  table["level7"] = {{"circleCount", "two"}, {"circleInt", {5, {{"xposition", "left"}}}},
                     {"boxCount", -3},       {"boxInt", {{"x", 1}}},
                     {"manCount", 2},        {"manInt", {nullptr, {{"yposition", 290}}}}};
  ASSERT_TRUE(game.engine().preferences().set(vimbrel::kDesignPreferenceKey, table.dump()));
  enterLevel();
  const nlohmann::json record = stored();
  EXPECT_EQ(record["circleCount.damaged"], "two");
  EXPECT_EQ(record["circleCount"], 0);
  EXPECT_EQ(record["circleInt"].size(), 2u) << "a list is kept, whatever it holds";
  // An object is no list either, so it goes aside under its own key like a text would.
  EXPECT_EQ(record["boxInt.damaged"], nlohmann::json({{"x", 1}}));

  tap(iconX(9), kPaletteY);  // a box: the count of -3 counts as none
  // The new box makes the count 1; adding to the stored -3 would have given -2.
  EXPECT_EQ(design()["boxCount"], 1);
  // The man built from a record without a place stands at 0, 290; one at a null is skipped.
  engine::DisplayObject* man = pieceAt(0, 290, "man2");
  ASSERT_TRUE(man);
  // The index follows the place in the list, not the number of men built. The skipped null still
  // takes up number 1.
  EXPECT_EQ(vimbrel::pieceOf(*man)->index, 2);
  drag(5, 290, 45, 290);
  // Grabbed 5 to the right of its centre and moved by 40, the man ends at 40 and not at 45: the
  // distance between finger and centre is kept.
  EXPECT_EQ(stored()["manInt"][1]["xposition"], 40);
  // Writing to the second record leaves the null before it alone.
  EXPECT_TRUE(stored()["manInt"][0].is_null());
}

TEST_F(Editor, EveryKindAddedFromThePaletteIsKeptAndItsListHasNoGap) {
  struct Case {
    const char* kind;
    int place;
    const char* tag;      // of the piece built at the default place after a rebuild
    float atX, atY;       // where it stands
    float grabX, grabY;   // a point on it; nothing to grab for the wrecking ball
  };
  // The wrecking ball takes no touches, so its grab point is negative and the drag and delete
  // steps are passed over. Its tagged ball hangs at y 200, not at the default 300.
  const Case cases[] = {
      {"circle", 0, "circle", 300, 300, 300, 300},   {"donut", 1, "circle", 300, 300, 300, 300},
      {"square", 2, "", 300, 300, 300, 300},         {"wrecking", 3, "circle", 300, 200, -1, -1},
      {"spill", 4, "", 300, 300, 300, 300},          {"triangle", 5, "", 300, 300, 310, 310},
      {"straight", 6, "", 300, 300, 310, 300},       {"bounce", 7, "bounce", 300, 300, 320, 305},
      {"piston", 8, "piston", 300, 300, 300, 300},   {"box", 9, "", 300, 300, 300, 300},
      {"seesaw", 10, "top", 300, 300, 300, 299},     {"man", 11, "man2", 300, 300, 300, 300},
      {"explosion", 12, "circle", 300, 300, 300, 300},
  };
  for (const Case& c : cases) {
    // Names the kind in each failure message, as the same lines run for all of the cases.
    SCOPED_TRACE(c.kind);
    const std::string list = std::string(c.kind) + "Int", count = std::string(c.kind) + "Count";
    nlohmann::json table = nlohmann::json::parse(*game.engine().preferences().get(vimbrel::kDesignPreferenceKey));
    // A count far above its list must not make room for pieces that have no record.
    table["level7"] = {{count, 1e6}, {list, nlohmann::json::array()}};
    ASSERT_TRUE(game.engine().preferences().set(vimbrel::kDesignPreferenceKey, table.dump()));
    enterLevel();
    if (c.place >= 11) {
      // The last icons lie beyond the window: slide the palette first.
      drag(400, kPaletteY, 300, kPaletteY);
      // Lets the palette come to rest before the icon's place is read.
      game.frames(120);
    }
    const char* icons[] = {"assets/mainMenu/man-complete.png", "assets/explosive.png"};
    engine::Image* far = c.place >= 11 ? imageOf(icons[c.place - 11]) : nullptr;
    // A scrolled icon is found by its place on the screen; the others are still where iconX says.
    const engine::Point icon = far ? far->worldTransform().apply({0, 0}) : engine::Point{iconX(c.place), kPaletteY};
    ASSERT_LT(icon.x, 461.95f);
    tap(icon.x, icon.y);
    // Two quick taps on an icon add two pieces; they are not taken for a double tap.
    tap(icon.x, icon.y);  // a second one
    ASSERT_EQ(stored()[list].size(), 2u);
    EXPECT_EQ(stored()[list][0], stored()[list][1]);
    // The count was a million before the taps. It has to follow the list, 2 here, and not grow
    // from the old number.
    EXPECT_EQ(stored()[count], 2);

    if (c.grabX >= 0) {
      // The one on top is the second: drag it clear, then hold the first to delete it.
      drag(c.grabX, c.grabY, c.grabX + 80, c.grabY + 10);
      // The drag adds 80 to the piece's own x, so 300 becomes 380 wherever on the piece it was
      // grabbed.
      EXPECT_EQ(stored()[list][1]["xposition"], 380);
      touch(TouchPhase::Began, c.grabX, c.grabY);
      game.frames(61);
      touch(TouchPhase::Ended, c.grabX, c.grabY);
      ASSERT_EQ(stored()[list].size(), 1u);
      EXPECT_EQ(stored()[count], 1);
      // The first record went and the dragged piece's moved into its place. A wrong match of piece
      // and record would leave 300 here.
      EXPECT_EQ(stored()[list][0]["xposition"], 380);
      tap(icon.x, icon.y);  // and one more after the deletion
    }
    const nlohmann::json records = stored()[list];
    for (const auto& record : records) EXPECT_TRUE(record.is_object()) << records;
    EXPECT_EQ(records.size(), static_cast<std::size_t>(stored()[count].get<int>()));

    // Built again from the records: the unmoved one stands at its default place.
    enterLevel();
    // One record is still at the default place in every case: the piece added after the deletion,
    // or either of the untouched wrecking balls.
    EXPECT_TRUE(pieceAt(c.atX, c.atY, c.tag));
  }
}

// Uses its own game, since the fixture would turn debug on and with it the editor.
TEST(EditorOff, PiecesTakeNoTouchesAndTheRecordGainsNothing) {
  HeadlessGame game;
  game.enter();
  game.engine().scenes().gotoScene("stages.level7");
  game.frames(1);
  const nlohmann::json& record = game.game().levelDesign["level7"];
  ASSERT_TRUE(record.is_object());
  const auto working = nlohmann::json::parse(readFile(game.engine().folders().document(vimbrel::kDesignFileName)));
  EXPECT_EQ(record, working["level7"]) << "nothing was added to the record";
  std::vector<engine::DisplayObject*> listening;
  collect(game.engine().display().stage(), [](engine::DisplayObject& o) {
    const vimbrel::Piece* p = vimbrel::pieceOf(o);
    // The men are left out because choosing them by tap is part of play, with or without the
    // editor.
    return p && p->pID != "man2" && (o.hasTouchListeners() || o.hasTapListeners());
  }, listening);
  EXPECT_TRUE(listening.empty());
  // The editor's copy must not come into being just because a level was played.
  EXPECT_FALSE(game.engine().preferences().get(vimbrel::kDesignPreferenceKey));
}

TEST_F(Editor, AManAddedWhileOthersAreChosenJoinsTheSameCount) {
  tap(420, 290);  // the level's man, chosen
  // The attempt's count follows the men chosen: one here, two after the next man, one again when
  // the first is let go.
  ASSERT_EQ(game.game().attempt->numberInt, 1);
  // The man's icon lies beyond the palette's window: slide it first.
  drag(400, kPaletteY, 300, kPaletteY);
  game.frames(120);
  engine::Image* icon = imageOf("assets/mainMenu/man-complete.png");
  ASSERT_TRUE(icon);
  // Read after the slide, since the icon's screen place moves with the palette.
  const engine::Point at = icon->worldTransform().apply({0, 0});
  tap(at.x, at.y);
  ASSERT_TRUE(pieceAt(300, 300, "man2"));
  tap(300, 300);  // the new man, chosen second
  // A count kept apart for the added man would have stayed at 1 here.
  EXPECT_EQ(game.game().attempt->numberInt, 2);
  EXPECT_TRUE(labelShown("1"));
  EXPECT_TRUE(labelShown("2"));
  // Letting the first go renumbers the second, whose label is in the same group.
  tap(420, 290);
  EXPECT_EQ(game.game().attempt->numberInt, 1);
  const auto ones = find([](engine::DisplayObject& o) {
    return o.kind() == engine::DisplayObject::Kind::Text && static_cast<engine::Text&>(o).text() == "1";
  });
  // Two matches would mean the first label was left behind, none that the second man was not
  // renumbered.
  ASSERT_EQ(ones.size(), 1u) << "the first man's label went with him";
  // The label left is the one by the new man at x 300, not the one by the man at 420.
  EXPECT_FLOAT_EQ(ones[0]->x(), 300.5f);
  EXPECT_FALSE(labelShown("2"));
}
