// The table of piece kinds: every row whole, a row that leaves a field out
// caught, and every kind walked through the game: built from its default
// placement with its bodies, shown in the palette at its place, opening its
// sliders, and round-tripped through its design record by a drag.
#include <gtest/gtest.h>

#include <bitset>
#include <functional>
#include <set>

#include "engine/display/display.h"
#include "engine/input/input.h"
#include "engine/storage/preference_store.h"
#include "play/level_design.h"
#include "play/piece.h"
#include "play/piece_kinds.h"
#include "support.h"

using testing_support::HeadlessGame;
using vimbrel::PieceKind;

namespace {

using engine::DisplayObject;
using engine::TouchPhase;

TEST(PieceKinds, EveryRowIsWholeAndTheTableHasEveryKindOnce) {
  std::set<std::string_view> names;
  std::set<int> places;
  std::size_t at = 0;
  for (const PieceKind& row : vimbrel::pieceKinds()) {
    EXPECT_EQ(static_cast<std::size_t>(row.kind), at++) << row.name << ": the rows stand in the order of Kind";
    EXPECT_EQ(vimbrel::rowFaults(row), std::vector<std::string>{}) << row.name;
    EXPECT_TRUE(names.insert(row.name).second) << "two rows named " << row.name;
    EXPECT_TRUE(places.insert(row.palettePlace).second) << row.name << " shares its palette place";
    EXPECT_EQ(vimbrel::findKind(row.name), &row);
  }
  EXPECT_EQ(at, vimbrel::kKindCount);
  EXPECT_EQ(vimbrel::findKind("spring"), nullptr);
  // The build order is the design record's: later kinds drawn above earlier ones, the men last.
  EXPECT_EQ(vimbrel::pieceKinds().back().name, "man");
}

// A row with one field left out, and the field its faults must name.
struct LeftOut {
  const char* field;
  std::function<void(PieceKind&)> leaveOut;
};

TEST(PieceKinds, ARowLeavingOutAFieldIsCaught) {
  const LeftOut cases[] = {
      {"name", [](PieceKind& r) { r.name = {}; }},
      {"palettePlace", [](PieceKind& r) { r.palettePlace = -1; }},
      {"tag", [](PieceKind& r) { r.tag = nullptr; }},
      {"add", [](PieceKind& r) { r.add = nullptr; }},
      {"body", [](PieceKind& r) { r.body = nullptr; }},
      {"placeKeys", [](PieceKind& r) { r.placeKeys = {}; }},
      {"defaultPlacement", [](PieceKind& r) { r.defaultPlacement = nullptr; }},
      {"defaultPlacement", [](PieceKind& r) { r.defaultPlacement = R"({"width":50})"; }},
      {"icon", [](PieceKind& r) { r.icon = {}; }},
      {"icon", [](PieceKind& r) { r.icon.image = nullptr; }},
      {"panel", [](PieceKind& r) { r.panel = vimbrel::PanelClass::Unset; }},
      {"sliders", [](PieceKind& r) { r.sliders = 0; }},
      {"turning", [](PieceKind& r) { r.turning = vimbrel::Turning::Unset; }},
      {"drag", [](PieceKind& r) { r.drag = vimbrel::DragCarries::Unset; }},
  };
  for (const LeftOut& c : cases) {
    PieceKind row = vimbrel::pieceKind(vimbrel::Kind::Circle);
    c.leaveOut(row);
    const std::vector<std::string> faults = vimbrel::rowFaults(row);
    ASSERT_EQ(faults.size(), 1u) << c.field;
    EXPECT_EQ(faults[0].substr(0, faults[0].find(':')), c.field);
  }
  // A kind that turns keeps its rotation in its default placement.
  PieceKind bar = vimbrel::pieceKind(vimbrel::Kind::Straight);
  bar.defaultPlacement = R"({"xposition":300,"yposition":300,"width":50,"height":3})";
  EXPECT_EQ(vimbrel::rowFaults(bar).size(), 1u);
  // A kind not edited in place has no sliders.
  PieceKind ball = vimbrel::pieceKind(vimbrel::Kind::Circle);
  ball.panel = vimbrel::PanelClass::None;
  EXPECT_EQ(vimbrel::rowFaults(ball).size(), 1u);
}

void collect(DisplayObject& object, std::vector<DisplayObject*>& out) {
  if (object.removed()) return;
  out.push_back(&object);
  if (object.kind() == DisplayObject::Kind::Group) {
    for (const auto& child : static_cast<engine::Group&>(object).children()) collect(*child, out);
  }
}

// Each kind alone in level 7, in editor mode, from its default placement.
class EveryKind : public ::testing::TestWithParam<vimbrel::Kind> {
 protected:
  EveryKind() : game(debugOptions()) {}
  static engine::Options debugOptions() {
    engine::Options o;
    o.debug = true;
    return o;
  }
  const PieceKind& kind() const { return vimbrel::pieceKind(GetParam()); }

  void SetUp() override {
    game.enter();
    const std::string name(kind().name);
    nlohmann::json table{{"level7", {{name + "Count", 1}, {name + "Int", {vimbrel::defaultPlacement(kind())}}}}};
    ASSERT_TRUE(game.engine().preferences().set(vimbrel::kDesignPreferenceKey, table.dump()));
    enterLevel();
  }
  void enterLevel() {
    game.engine().scenes().gotoScene("stages.level7");
    game.frames(1);
    ASSERT_EQ(game.engine().scenes().currentName(), "stages.level7");
  }
  nlohmann::json stored() {
    auto text = game.engine().preferences().get(vimbrel::kDesignPreferenceKey);
    return text ? nlohmann::json::parse(*text)["level7"] : nlohmann::json();
  }
  std::vector<DisplayObject*> all() {
    std::vector<DisplayObject*> out;
    collect(game.engine().display().stage(), out);
    return out;
  }
  // The pieces built for the record at index 1 (posts and probes have none).
  std::vector<DisplayObject*> built() {
    std::vector<DisplayObject*> out;
    for (DisplayObject* o : all()) {
      const vimbrel::Piece* p = vimbrel::pieceOf(*o);
      if (p && p->index == 1) out.push_back(o);
    }
    return out;
  }
  static engine::Point middleOf(const DisplayObject& o) {
    return o.worldTransform().apply({(0.5f - o.anchorX()) * o.width(), (0.5f - o.anchorY()) * o.height()});
  }
  void touch(TouchPhase phase, float x, float y) { game.touch(phase, x, y); }
  void tap(float x, float y) { game.tap(x, y); }
  // Slider handles of the panel (slider groups hold a 17-wide handle).
  std::size_t sliderHandles() {
    std::size_t n = 0;
    for (DisplayObject* o : all()) {
      if (o->kind() == DisplayObject::Kind::Rect && o->width() == 17) ++n;
    }
    return n;
  }

  HeadlessGame game;
};

TEST_P(EveryKind, IsBuiltWithItsBodies) {
  const auto pieces = built();
  const std::size_t expected = GetParam() == vimbrel::Kind::Wrecking ? 3 : 1;  // anchor, ball, rod
  ASSERT_EQ(pieces.size(), expected) << kind().name;
  auto& physics = game.engine().physics();
  for (DisplayObject* piece : pieces) {
    EXPECT_EQ(vimbrel::tagOf(*piece), kind().tag) << kind().name;
    EXPECT_TRUE(physics.isAlive(physics.bodyOf(*piece))) << kind().name << " has no body";
  }
  // Standing where its record places it: by each of its place keys' points.
  const nlohmann::json placement = vimbrel::defaultPlacement(kind());
  for (const vimbrel::PlaceKeys& keys : kind().placeKeys) {
    const float x = placement[keys.x].get<float>(), y = placement[keys.y].get<float>();
    bool standing = false;
    for (DisplayObject* piece : pieces) standing |= piece->x() == x && piece->y() == y;
    EXPECT_TRUE(standing) << kind().name << " at " << keys.x;
  }
}

TEST_P(EveryKind, HasItsIconAtItsPalettePlace) {
  const vimbrel::KindIcon& icon = kind().icon;
  const float x = 20 + 40 * static_cast<float>(kind().palettePlace);
  std::size_t found = 0;
  for (DisplayObject* o : all()) {
    if (vimbrel::pieceOf(*o) || o->x() != x || o->y() != 25) continue;
    const bool image = o->kind() == DisplayObject::Kind::Image;
    if (image != (icon.shape == vimbrel::KindIcon::Shape::Image)) continue;
    if (image && static_cast<engine::Image*>(o)->path() != icon.image) continue;
    if (o->width() == icon.width && o->height() == icon.height && o->rotation() == icon.rotation) ++found;
  }
  EXPECT_EQ(found, 1u) << kind().name;
}

TEST_P(EveryKind, DoubleTapOpensItsSliders) {
  if (kind().panel == vimbrel::PanelClass::None) GTEST_SKIP() << kind().name << " is not edited in place";
  const engine::Point at = middleOf(*built().front());
  tap(at.x, at.y);
  game.frames(10);
  tap(at.x, at.y);
  const std::bitset<vimbrel::kSliderOptions> sliders(kind().sliders);
  const bool order = sliders.test(static_cast<std::size_t>(vimbrel::SliderOption::Order));
  EXPECT_EQ(sliderHandles(), sliders.count() - (order ? 1 : 0)) << kind().name;
  const auto panels = game.events("panel");
  ASSERT_FALSE(panels.empty()) << kind().name;
  EXPECT_EQ(panels.back()["kind"], std::string(kind().name));
  EXPECT_EQ(panels.back()["open"], true);
}

TEST_P(EveryKind, RoundTripsThroughItsRecord) {
  if (kind().panel == vimbrel::PanelClass::None) GTEST_SKIP() << kind().name << " is not edited in place";
  DisplayObject* piece = built().front();
  const engine::Point at = middleOf(*piece);
  touch(TouchPhase::Began, at.x, at.y);
  touch(TouchPhase::Moved, at.x + 5, at.y + 2);
  touch(TouchPhase::Moved, at.x + 10, at.y + 5);
  touch(TouchPhase::Ended, at.x + 10, at.y + 5);
  struct Seen {
    float x, y, w, h, r;
  };
  const Seen dragged{piece->x(), piece->y(), piece->width(), piece->height(), piece->rotation()};
  EXPECT_EQ(dragged.x, 310) << kind().name;
  EXPECT_EQ(dragged.y, 305) << kind().name;
  // The record is the default placement moved by the drag, and nothing else.
  nlohmann::json expected = vimbrel::defaultPlacement(kind());
  expected["xposition"] = 310;
  expected["yposition"] = 305;
  EXPECT_EQ(stored()[std::string(kind().name) + "Int"][0], expected) << kind().name;
  // Built again from the record, the piece is the one that was dragged.
  enterLevel();
  ASSERT_EQ(built().size(), 1u);
  const DisplayObject& again = *built().front();
  const Seen rebuilt{again.x(), again.y(), again.width(), again.height(), again.rotation()};
  EXPECT_EQ(rebuilt.x, dragged.x) << kind().name;
  EXPECT_EQ(rebuilt.y, dragged.y) << kind().name;
  EXPECT_EQ(rebuilt.w, dragged.w) << kind().name;
  EXPECT_EQ(rebuilt.h, dragged.h) << kind().name;
  EXPECT_EQ(rebuilt.r, dragged.r) << kind().name;
}

std::string kindName(const ::testing::TestParamInfo<vimbrel::Kind>& info) {
  return std::string(vimbrel::pieceKind(info.param).name);
}

// Every kind the table holds, by its place in the table.
std::vector<vimbrel::Kind> everyKind() {
  std::vector<vimbrel::Kind> out;
  for (std::size_t i = 0; i < vimbrel::kKindCount; ++i) out.push_back(static_cast<vimbrel::Kind>(i));
  return out;
}

INSTANTIATE_TEST_SUITE_P(Table, EveryKind, ::testing::ValuesIn(everyKind()), kindName);

}  // namespace
