// The display tree without a window: where objects land on the screen, what a
// point hits, what removing, moving and clearing do to handles, order and
// listeners, the letterbox metrics and the image variants by scale.
#include "engine/display/display.h"
#include "engine/display/frame_signature.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/storage/folders.h"
#include "engine/trace/trace.h"

namespace {

namespace fs = std::filesystem;

fs::path freshFolder() {
  std::random_device random;
  const fs::path dir = fs::temp_directory_path() / ("vimbrel-display-" + std::to_string(random()));
  fs::create_directories(dir / "assets");
  return dir;
}

class DisplayTest : public testing::Test {
 protected:
  DisplayTest() { trace.keepInMemory(true); }
  ~DisplayTest() override {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }

  void touch(const std::string& relative) { std::ofstream(folders.resource(relative)) << "x"; }

  fs::path folder = freshFolder();
  engine::Folders folders{folder, folder};
  engine::Trace trace;
  engine::Display display{folders, trace};
};

void expectPoint(engine::Point got, engine::Point expected) {
  EXPECT_NEAR(got.x, expected.x, 1e-3f);
  EXPECT_NEAR(got.y, expected.y, 1e-3f);
}

// Counts what the tree tells a thing that rides on an object.
struct CountingAttachment final : engine::Attachment {
  CountingAttachment(int& moves, int& removals) : moved(moves), removed(removals) {}
  void objectMoved() override { ++moved; }
  void objectRemoved() override { ++removed; }
  int& moved;
  int& removed;
};

TEST_F(DisplayTest, NestedGroupsComposeMoveTurnAndScale) {
  engine::Group& outer = display.newGroup();
  outer.setPosition(100, 50);
  outer.setRotation(90);
  engine::Group& inner = display.newGroup(&outer);
  inner.setPosition(10, 0);
  inner.setScale(2, 2);
  engine::Rect& rect = display.newRect(inner, 5, 0, 4, 4);

  // In the outer group the rect sits at 10 + 2 * 5 = 20 to the right; a
  // quarter turn clockwise puts it 20 below the outer group's position.
  const engine::Affine world = rect.worldTransform();
  expectPoint(world.apply({0, 0}), {100, 70});
  expectPoint(world.apply({1, 0}), {100, 72});  // its own right points down the screen
  expectPoint(world.apply({0, 1}), {98, 70});   // its own down points left
}

TEST_F(DisplayTest, AnchorPlacesThePositionInsideTheObject) {
  struct Case {
    float ax, ay;
    engine::Point inside, outside;
  };
  // A 40 by 20 rectangle at 100, 100.
  const Case cases[] = {{0, 0, {130, 115}, {90, 105}},
                        {0.5f, 0.5f, {85, 95}, {125, 95}},
                        {1, 1, {65, 85}, {105, 105}}};
  for (const Case& c : cases) {
    engine::Rect& rect = display.newRect(display.stage(), 100, 100, 40, 20);
    rect.setAnchor(c.ax, c.ay);
    EXPECT_TRUE(rect.hitTest(c.inside)) << "anchor " << c.ax << ", " << c.ay;
    EXPECT_FALSE(rect.hitTest(c.outside)) << "anchor " << c.ax << ", " << c.ay;
    rect.removeSelf();
  }
}

TEST_F(DisplayTest, NegativeScaleMirrorsAboutThePosition) {
  engine::Rect& rect = display.newRect(display.stage(), 100, 100, 40, 20);
  rect.setAnchor(0, 0);
  EXPECT_TRUE(rect.hitTest({120, 110}));
  rect.setScale(-1, 1);
  EXPECT_FALSE(rect.hitTest({120, 110}));
  EXPECT_TRUE(rect.hitTest({80, 110}));
  expectPoint(rect.worldTransform().apply({40, 20}), {60, 120});
  EXPECT_LT(rect.worldTransform().determinant(), 0);
}

TEST_F(DisplayTest, HitTestFollowsRotatedGroups) {
  engine::Group& group = display.newGroup();
  group.setPosition(240, 180);
  group.setRotation(45);
  engine::Rect& bar = display.newRect(group, 0, 0, 100, 10);
  // Turned 45 degrees clockwise, the bar runs from the top left to the bottom right.
  EXPECT_TRUE(bar.hitTest({270, 210}));
  EXPECT_TRUE(bar.hitTest({210, 150}));
  EXPECT_FALSE(bar.hitTest({270, 180}));
  EXPECT_FALSE(bar.hitTest({270, 150}));
  EXPECT_TRUE(group.hitTest({270, 210}));

  // Another 45 inside it stands the bar upright.
  engine::Group& inner = display.newGroup(&group);
  inner.setRotation(45);
  engine::Rect& upright = display.newRect(inner, 0, 0, 100, 10);
  EXPECT_TRUE(upright.hitTest({240, 220}));
  EXPECT_FALSE(upright.hitTest({280, 180}));

  // A group is hit only where a visible child is.
  bar.setVisible(false);
  EXPECT_FALSE(group.hitTest({270, 210}));
  EXPECT_TRUE(group.hitTest({240, 220}));
}

TEST_F(DisplayTest, RoundedRectIsHitInsideItsCornersOnly) {
  // 100 by 50 around 240, 180, corners of radius 20 turned with the rect.
  engine::Group& group = display.newGroup();
  group.setPosition(240, 180);
  engine::Rect& box = display.newRect(group, 0, 0, 100, 50);
  box.setCornerRadius(20);
  struct Case {
    engine::Point at;
    bool hit;
  };
  const std::vector<Case> cases{
      {{191, 156}, false},  // the very corner
      {{240, 156}, true},   // the top edge's middle
      {{191, 180}, true},   // the left edge's middle
      {{178, 180}, false},  // beyond the left edge
      {{198, 163}, true},   // just inside the top left curve, on its diagonal
      {{194, 159}, false},  // just outside it
      {{282, 197}, true},   // the same at the bottom right
      {{286, 201}, false},
  };
  for (int turn : {0, 180}) {
    group.setRotation(static_cast<float>(turn));
    for (const Case& c : cases) {
      EXPECT_EQ(box.hitTest(c.at), c.hit) << c.at.x << ", " << c.at.y << " turned " << turn;
    }
  }
  // A radius beyond half the shorter side rounds the ends into half circles.
  box.setCornerRadius(500);
  EXPECT_FLOAT_EQ(box.drawnCornerRadius(), 25);
  EXPECT_TRUE(box.hitTest({240, 156}));
  EXPECT_FALSE(box.hitTest({192, 158}));
}

TEST_F(DisplayTest, RemoveSelfRemovesChildrenAndHandlesReadGone) {
  engine::Group& group = display.newGroup();
  engine::Rect& child = display.newRect(group, 0, 0, 10, 10);
  engine::Group& inner = display.newGroup(&group);
  engine::Rect& grandchild = display.newRect(inner, 0, 0, 10, 10);
  int moves = 0, removals = 0;
  grandchild.setAttachment(std::make_unique<CountingAttachment>(moves, removals));
  const auto groupHandle = group.handle();
  const auto childHandle = child.rectHandle();
  const auto grandchildHandle = grandchild.handle();
  ASSERT_TRUE(groupHandle && childHandle && grandchildHandle);

  group.removeSelf();

  EXPECT_FALSE(groupHandle);
  EXPECT_FALSE(childHandle);
  EXPECT_FALSE(grandchildHandle);
  EXPECT_EQ(childHandle.get(), nullptr);
  EXPECT_EQ(display.stage().numChildren(), 0u);
  EXPECT_EQ(removals, 1);  // the body riding on it was let go, once
}

TEST_F(DisplayTest, InsertReparentsAndPutsOnTop) {
  engine::Group& a = display.newGroup();
  engine::Group& b = display.newGroup();
  engine::Rect& first = display.newRect(a, 0, 0, 1, 1);
  engine::Rect& second = display.newRect(a, 0, 0, 1, 1);
  engine::Rect& other = display.newRect(b, 0, 0, 1, 1);
  const auto handle = first.handle();

  b.insert(first);
  EXPECT_TRUE(handle);
  EXPECT_EQ(first.parent(), &b);
  EXPECT_EQ(a.numChildren(), 1u);
  ASSERT_EQ(b.numChildren(), 2u);
  EXPECT_EQ(b.children()[0].get(), &other);
  EXPECT_EQ(b.children()[1].get(), &first);

  // Inserting into its own group again moves it to the top.
  b.insert(other);
  EXPECT_EQ(b.children().back().get(), &other);

  // A group cannot go inside its own child.
  engine::Group& inner = display.newGroup(&b);
  inner.insert(b);
  EXPECT_EQ(b.parent(), &display.stage());
  EXPECT_EQ(second.parent(), &a);
}

TEST_F(DisplayTest, ToFrontDrawsAboveSiblings) {
  engine::Group& group = display.newGroup();
  engine::Rect& a = display.newRect(group, 0, 0, 1, 1);
  engine::Rect& b = display.newRect(group, 0, 0, 1, 1);
  engine::Rect& c = display.newRect(group, 0, 0, 1, 1);
  a.toFront();
  ASSERT_EQ(group.numChildren(), 3u);
  EXPECT_EQ(group.children()[0].get(), &b);
  EXPECT_EQ(group.children()[1].get(), &c);
  EXPECT_EQ(group.children()[2].get(), &a);
}

TEST_F(DisplayTest, ClearRemovesTheChildrenAndKeepsTheGroup) {
  engine::Group& menu = display.newGroup();
  const auto panel = display.newRect(menu, 0, 0, 10, 10).handle();
  const auto label = display.newText(menu, "Pause", 0, 0, "Arial-BoldMT", 20).handle();
  const auto menuHandle = menu.groupHandle();

  menu.clear();

  EXPECT_TRUE(menuHandle);
  EXPECT_EQ(menu.parent(), &display.stage());
  EXPECT_EQ(menu.numChildren(), 0u);
  EXPECT_FALSE(panel);
  EXPECT_FALSE(label);
  display.newRect(menu, 0, 0, 10, 10);
  EXPECT_EQ(menu.numChildren(), 1u);
}

TEST_F(DisplayTest, RemovedObjectLetsGoOfItsListeners) {
  engine::Group& group = display.newGroup();
  engine::Rect& button = display.newRect(group, 0, 0, 10, 10);
  auto token = std::make_shared<int>(0);
  button.addTouchListener([token](const engine::TouchEvent&) { return true; });
  button.addTapListener([token](const engine::TapEvent&) { return true; });
  ASSERT_EQ(token.use_count(), 3);

  // Something mid-dispatch may still hold the object; its listeners must go
  // with the removal all the same, and what they captured with them.
  const std::shared_ptr<engine::DisplayObject> held = button.shared_from_this();
  group.removeSelf();

  EXPECT_TRUE(held->removed());
  EXPECT_FALSE(held->hasTouchListeners());
  EXPECT_FALSE(held->hasTapListeners());
  EXPECT_EQ(token.use_count(), 1);
}

TEST_F(DisplayTest, TextTakesTheSizeOfItsText) {
  engine::Text& text = display.newText(display.stage(), "Hi", 240, 180, "Arial-BoldMT", 20);
  const float shortWidth = text.width();
  EXPECT_GT(shortWidth, 0);
  EXPECT_GT(text.height(), 15);
  EXPECT_LT(text.height(), 30);

  text.setText("Hi there, a longer line");
  EXPECT_GT(text.width(), 3 * shortWidth);
  text.setText("");
  EXPECT_EQ(text.width(), 0);
  EXPECT_GT(text.height(), 0);  // an empty line still has a line's height
}

TEST_F(DisplayTest, ViewportLetterboxesTheContent) {
  struct Case {
    int pixelWidth, pixelHeight;
    float scale, originX, originY, actualWidth, actualHeight;
  };
  const Case cases[] = {{960, 720, 2, 0, 0, 480, 360},
                        {1200, 720, 2, -60, 0, 600, 360},
                        {480, 480, 1, 0, -60, 480, 480},
                        {0, 0, 1.0f / 480, 0, -60, 480, 480}};
  for (const Case& c : cases) {
    display.setViewport(c.pixelWidth, c.pixelHeight);
    SCOPED_TRACE(std::to_string(c.pixelWidth) + "x" + std::to_string(c.pixelHeight));
    EXPECT_FLOAT_EQ(display.scale(), c.scale);
    EXPECT_NEAR(display.screenOriginX(), c.originX, 1e-3f);
    EXPECT_NEAR(display.screenOriginY(), c.originY, 1e-3f);
    EXPECT_NEAR(display.actualContentWidth(), c.actualWidth, 1e-3f);
    EXPECT_NEAR(display.actualContentHeight(), c.actualHeight, 1e-3f);
    // The content area's corners land on the edges of the picture inside the margins.
    expectPoint(display.toPixels({0, 0}), {-c.originX * c.scale, -c.originY * c.scale});
    const engine::Point back = display.toPixels({123, 45});
    expectPoint(display.toContent(back.x, back.y), {123, 45});
  }
}

TEST_F(DisplayTest, ImageFileChoosesTheVariantForTheScale) {
  touch("assets/both.png");
  touch("assets/both@2x.png");
  touch("assets/onlyFour@4x.png");
  struct Case {
    int pixelWidth;
    const char* path;
    const char* expected;  // empty: no file
  };
  const Case cases[] = {{480, "assets/both.png", "assets/both.png"},
                        {960, "assets/both.png", "assets/both@2x.png"},
                        {1920, "assets/both.png", "assets/both@2x.png"},
                        {720, "assets/both.png", "assets/both.png"},
                        {1920, "assets/onlyFour.png", "assets/onlyFour@4x.png"},
                        {960, "assets/onlyFour.png", ""},
                        {960, "assets/none.png", ""}};
  for (const Case& c : cases) {
    display.setViewport(c.pixelWidth, c.pixelWidth * 3 / 4);
    const fs::path expected = *c.expected ? folders.resource(c.expected) : fs::path();
    EXPECT_EQ(display.imageFile(c.path), expected) << c.path << " at " << c.pixelWidth << " pixels";
  }
}

TEST_F(DisplayTest, MissingImageIsOneDiagnosticAndStillAnObject) {
  engine::Image& image = display.newImage(display.stage(), "assets/none.png", 30, 20);
  EXPECT_EQ(image.width(), 30);
  EXPECT_EQ(image.path(), "assets/none.png");
  const auto errors = trace.eventsOfType("error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].value("message", "").find("assets/none.png"), std::string::npos);
}

// The window draws only when the signature changes: it must change with
// everything that shows, and with nothing that does not.
TEST_F(DisplayTest, FrameSignatureChangesWithWhatShowsOnly) {
  engine::Group& scene = display.newGroup();
  engine::Rect& box = display.newRect(scene, 100, 100, 20, 20);
  engine::Text& label = display.newText(scene, "3", 200, 100, "Arial-BoldMT", 20);
  engine::Image& unseen = display.newImage(scene, "assets/a.png", 10, 10);
  unseen.setAlpha(0.01f);
  engine::Rect& hidden = display.newRect(scene, 300, 100, 20, 20);
  hidden.setVisible(false);
  const auto before = engine::frameSignature(display);
  EXPECT_EQ(engine::frameSignature(display), before);

  unseen.setPosition(50, 50);
  hidden.setPosition(10, 10);
  hidden.setFillColor({1, 0, 0, 1});
  EXPECT_EQ(engine::frameSignature(display), before) << "changes nobody sees";

  struct Change {
    const char* what;
    std::function<void()> make, undo;
  };
  const std::vector<Change> changes = {
      {"move", [&] { box.setX(101); }, [&] { box.setX(100); }},
      {"turn", [&] { box.setRotation(5); }, [&] { box.setRotation(0); }},
      {"fade", [&] { box.setAlpha(0.5f); }, [&] { box.setAlpha(1); }},
      {"colour", [&] { box.setFillColor({0, 0, 0, 1}); }, [&] { box.setFillColor({1, 1, 1, 1}); }},
      {"stroke", [&] { box.setStroke({0, 0, 0, 1}, 2); }, [&] { box.setStroke({0, 0, 0, 1}, 0); }},
      {"corners", [&] { box.setCornerRadius(5); }, [&] { box.setCornerRadius(0); }},
      {"dashes", [&] { box.setStrokeDash(4, 2); }, [&] { box.setStrokeDash(0, 0); }},
      {"pattern", [&] { box.setPattern("assets/a.png", 4, 4); }, [&] { box.setPattern("", 0, 0); }},
      {"whole tiles", [&] { box.setPattern("", 0, 0, true); }, [&] { box.setPattern("", 0, 0); }},
      {"text", [&] { label.setText("4"); }, [&] { label.setText("3"); }},
      {"outline", [&] { label.setOutline({0, 0, 0, 1}, 1); }, [&] { label.setOutline({0, 0, 0, 1}, 0); }},
      {"image", [&] { unseen.setAlpha(1); }, [&] { unseen.setAlpha(0.01f); }},
      {"shown", [&] { hidden.setVisible(true); }, [&] { hidden.setVisible(false); }},
      {"viewport", [&] { display.setViewport(960, 720); }, [&] { display.setViewport(480, 360); }},
      {"background", [&] { display.setBackgroundColor({0, 0, 1, 1}); },
       [&] { display.setBackgroundColor({0, 0, 0, 1}); }},
  };
  for (const Change& c : changes) {
    const auto start = engine::frameSignature(display);
    c.make();
    EXPECT_NE(engine::frameSignature(display), start) << c.what;
    c.undo();
  }
  box.removeSelf();
  EXPECT_NE(engine::frameSignature(display), before) << "removal";
}

}  // namespace

namespace {

// The frame overlay and the dims cover the whole screen, and go on covering
// it when the screen changes: a phone turned, a window made wider.
TEST_F(DisplayTest, ScreenCoverFollowsEveryNewScreen) {
  struct Case {
    int width, height;
    float coverWidth, coverHeight, x, y;
  };
  const Case cases[] = {{960, 720, 480, 360, 240, 180},
                        {390, 844, 480, 1038.77f, 240, 180},  // a phone held upright
                        {844, 390, 779.08f, 360, 240, 180}};  // and turned
  display.setViewport(960, 720);
  engine::Rect& cover = display.newRect(display.stage(), 0, 0, 10, 10);
  display.coverScreen(cover);
  engine::Rect& gone = display.newRect(display.stage(), 0, 0, 10, 10);
  display.coverScreen(gone);
  gone.removeSelf();  // a cover of a scene that is gone is let go
  for (const Case& c : cases) {
    display.setViewport(c.width, c.height);
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    EXPECT_NEAR(cover.width(), c.coverWidth, 0.01);
    EXPECT_NEAR(cover.height(), c.coverHeight, 0.01);
    EXPECT_NEAR(cover.x(), c.x, 0.01);
    EXPECT_NEAR(cover.y(), c.y, 0.01);
  }
}

}  // namespace
