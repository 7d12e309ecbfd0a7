// The painter, seen through the pixels it leaves: where rectangles, images and
// texts land in the letterbox, how tint, alpha, outline and mirroring show,
// what a missing image looks like, and that the same tree gives the same
// pixels. Everything is drawn by the software renderer, with no window.
#include "engine/display/painter.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "engine/display/display.h"
#include "engine/display/screenshot.h"
#include "engine/storage/folders.h"
#include "engine/trace/trace.h"

namespace {

namespace fs = std::filesystem;

struct Rgba {
  int r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba&) const = default;
};

void PrintTo(const Rgba& c, std::ostream* out) {
  *out << "rgba(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

constexpr Rgba kYellow{255, 238, 0};  // the scenes' background
constexpr Rgba kRed{255, 0, 0};
constexpr Rgba kBlue{0, 0, 255};
constexpr Rgba kBlack{0, 0, 0};
constexpr Rgba kWhite{255, 255, 255};
constexpr Rgba kMagenta{255, 0, 255};

bool near(const Rgba& a, const Rgba& b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

bool dark(const Rgba& c) { return c.r < 100 && c.g < 100 && c.b < 100; }

struct SurfaceFree {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

// A frame read back as 8-bit RGBA, whatever format it came in.
class Picture {
 public:
  explicit Picture(SDL_Surface* surface)
      : surface_(surface ? SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0) : nullptr) {}

  bool valid() const { return surface_ != nullptr; }
  int width() const { return surface_ ? surface_->w : 0; }
  int height() const { return surface_ ? surface_->h : 0; }
  Rgba at(int x, int y) const {
    const auto* p = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch + 4 * x;
    return {p[0], p[1], p[2], p[3]};  // RGBA32 is byte order R, G, B, A
  }
  int count(int left, int top, int right, int bottom, const std::function<bool(const Rgba&)>& test) const {
    int n = 0;
    for (int y = std::max(0, top); y < std::min(height(), bottom); ++y) {
      for (int x = std::max(0, left); x < std::min(width(), right); ++x) n += test(at(x, y)) ? 1 : 0;
    }
    return n;
  }
  bool samePixels(const Picture& other) const {
    if (width() != other.width() || height() != other.height()) return false;
    for (int y = 0; y < height(); ++y) {
      const auto* a = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch;
      const auto* b = static_cast<const Uint8*>(other.surface_->pixels) + y * other.surface_->pitch;
      if (std::memcmp(a, b, static_cast<std::size_t>(width()) * 4) != 0) return false;
    }
    return true;
  }

 private:
  Surface surface_;
};

Picture loadPicture(const fs::path& file) {
  Surface loaded(IMG_Load(file.string().c_str()));
  return Picture(loaded.get());
}

// The fixtures are written here with SDL_image, pixel by pixel.
void writePng(const fs::path& file, int width, int height, const std::function<Rgba(int x, int y)>& colour) {
  Surface surface(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32));
  ASSERT_TRUE(surface) << SDL_GetError();
  for (int y = 0; y < height; ++y) {
    auto* row = static_cast<Uint8*>(surface->pixels) + y * surface->pitch;
    for (int x = 0; x < width; ++x) {
      const Rgba c = colour(x, y);
      const std::array<Uint8, 4> bytes{static_cast<Uint8>(c.r), static_cast<Uint8>(c.g), static_cast<Uint8>(c.b),
                                       static_cast<Uint8>(c.a)};
      std::memcpy(row + 4 * x, bytes.data(), 4);
    }
  }
  ASSERT_EQ(IMG_SavePNG(surface.get(), file.string().c_str()), 0) << IMG_GetError();
}

fs::path freshFolder() {
  std::random_device random;
  const fs::path dir = fs::temp_directory_path() / ("vimbrel-painter-" + std::to_string(random()));
  fs::create_directories(dir / "assets");
  return dir;
}

class PainterTest : public testing::Test {
 protected:
  // The engine starts SDL's video before it draws; so do the tests, on the
  // dummy driver, so that no window system is needed.
  static void SetUpTestSuite() {
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  }
  static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

  PainterTest() {
    trace.keepInMemory(true);
    writePng(folder / "assets/white.png", 8, 8, [](int, int) { return kWhite; });
    writePng(folder / "assets/halves.png", 16, 8, [](int x, int) { return x < 8 ? kRed : kBlue; });
    display.setViewport(960, 720);
    display.setBackgroundColor({1, 0.9333f, 0, 1});
  }
  ~PainterTest() override {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }

  Picture shot() {
    const fs::path file = folder / ("shot" + std::to_string(shots++) + ".png");
    std::string error;
    EXPECT_TRUE(engine::saveScreenshot(display, file, &error)) << error;
    Picture picture = loadPicture(file);
    EXPECT_TRUE(picture.valid()) << IMG_GetError();
    EXPECT_EQ(picture.width(), display.pixelWidth());
    EXPECT_EQ(picture.height(), display.pixelHeight());
    return picture;
  }

  bool traced(const std::string& part) const {
    for (const auto& e : trace.eventsOfType("error")) {
      if (e.value("message", "").find(part) != std::string::npos) return true;
    }
    return false;
  }

  fs::path folder = freshFolder();
  engine::Folders folders{folder, folder};
  engine::Trace trace;
  engine::Display display{folders, trace};
  engine::Group& scene = display.newGroup();
  int shots = 0;
};

struct Probe {
  int x = 0, y = 0;
  Rgba expected;
};

void expectProbes(const Picture& picture, const std::vector<Probe>& probes) {
  if (!picture.valid()) return;
  for (const auto& p : probes) {
    EXPECT_EQ(picture.at(p.x, p.y), p.expected) << "at pixel " << p.x << ", " << p.y;
  }
}

TEST_F(PainterTest, RectFillsExactlyItsRectangle) {
  // 100 by 50 at scale 2: pixels 380 to 580 across, 310 to 410 down.
  display.newRect(scene, 240, 180, 100, 50).setFillColor({1, 0, 0, 1});
  expectProbes(shot(), {{480, 360, kRed},
                        {600, 360, kYellow},
                        {383, 360, kRed},
                        {376, 360, kYellow},
                        {577, 360, kRed},
                        {584, 360, kYellow},
                        {480, 313, kRed},
                        {480, 306, kYellow},
                        {480, 414, kYellow}});
}

TEST_F(PainterTest, RotationTurnsShapesClockwiseOnTheScreen) {
  // Turned a quarter, a bar 100 wide and 20 high stands upright.
  engine::Rect& bar = display.newRect(scene, 240, 180, 100, 20);
  bar.setFillColor({1, 0, 0, 1});
  bar.setRotation(90);
  // A square 50 to the right of a group's origin turns to below it.
  engine::Group& arm = display.newGroup(&scene);
  arm.setPosition(120, 100);
  arm.setRotation(90);
  display.newRect(arm, 50, 0, 20, 20).setFillColor({0, 0, 1, 1});

  expectProbes(shot(), {{480, 360 + 80, kRed},   // within the upright bar
                        {480 + 80, 360, kYellow},  // where the bar lay before it turned
                        {240, 300, kBlue},         // content 120, 150: turned clockwise
                        {240, 100, kYellow},       // content 120, 50: where anticlockwise would put it
                        {340, 200, kYellow}});     // content 170, 100: where it lay unturned
}

// The rows a column of a long, thin shape covers, as one per row from `top`.
std::vector<bool> darkRows(const Picture& picture, int x, int top, int bottom) {
  std::vector<bool> rows;
  for (int y = top; y < bottom; ++y) rows.push_back(dark(picture.at(x, y)));
  return rows;
}

TEST_F(PainterTest, QuarterTurnedRectLiesFlatAsTheUprightRectItIs) {
  // A bar 3 wide and 150 long hanging from its top middle, turned to lie
  // level: 300 pixels long and 6 high at scale 2. Its long edges are laid at
  // whole pixels, and off them (y .25 puts them at 197.5 and 203.5), where a
  // hair of lean from the turn's cosine would take a row of pixels on one
  // side of the middle and leave it on the other. An outline and round ends
  // turn with it.
  struct Case {
    float degrees, y;
    float anchorX;  // of the unturned bar covering the same pixels
    float stroke = 0, radius = 0;
  };
  const Case cases[] = {{90, 100, 1},          {90, 100.25f, 1},         {270, 100.25f, 0},
                        {270, 100.1f, 0},      {-90, 100.25f, 0},        {90, 100.25f, 1, 1},
                        {270, 100.25f, 0, 0, 1}, {90, 100.1f, 1, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.degrees << " degrees at y " << c.y << ", outline " << c.stroke
                                    << ", corners " << c.radius);
    auto bar = [&](float width, float height) -> engine::Rect& {
      scene.clear();
      engine::Rect& rect = display.newRect(scene, 240, c.y, width, height);
      rect.setFillColor({0, 0, 0, 1});
      if (c.stroke > 0) rect.setStroke({0, 0, 0, 1}, c.stroke);
      rect.setCornerRadius(c.radius);
      return rect;
    };
    engine::Rect& turned = bar(3, 150);
    turned.setAnchor(0.5f, 0);
    turned.setRotation(c.degrees);
    const Picture picture = shot();
    const int left = c.anchorX == 1 ? 180 : 480, right = left + 300;
    const std::vector<bool> first = darkRows(picture, left + 4, 190, 212);
    EXPECT_EQ(std::count(first.begin(), first.end(), true), static_cast<int>(2 * (3 + c.stroke)));
    for (int x = left + 4; x < right - 4; ++x) {
      ASSERT_EQ(darkRows(picture, x, 190, 212), first) << "the column at pixel " << x << " steps";
    }
    bar(150, 3).setAnchor(c.anchorX, 0.5f);
    EXPECT_TRUE(shot().samePixels(picture)) << "differs from the unturned bar";
  }
  // Turned a third of a degree off level, a bar keeps its lean: its far end
  // lies a pixel and a half above its near end.
  scene.clear();
  engine::Rect& leaning = display.newRect(scene, 240, 100.25f, 3, 150);
  leaning.setFillColor({0, 0, 0, 1});
  leaning.setAnchor(0.5f, 0);
  leaning.setRotation(270.3f);
  const Picture picture = shot();
  EXPECT_NE(darkRows(picture, 481, 190, 212), darkRows(picture, 778, 190, 212));
}

TEST_F(PainterTest, OutlineIsCentredOnTheEdgeAndAClearFillLeavesTheInside) {
  // Left edge at content x 190 (pixel 380); a 4-unit outline covers pixels 376 to 384.
  engine::Rect& frame = display.newRect(scene, 240, 180, 100, 50);
  frame.setFillColor({1, 1, 1, 0});
  frame.setStroke({0, 0, 0, 1}, 4);
  expectProbes(shot(), {{378, 360, kBlack},
                        {382, 360, kBlack},
                        {372, 360, kYellow},
                        {388, 360, kYellow},
                        {480, 360, kYellow},
                        {480, 310, kBlack},
                        {580, 360, kBlack},
                        {480, 410, kBlack}});
}

TEST_F(PainterTest, PatternTilesFromTheTopLeftAndIsCutAtTheFarEdges) {
  // A 4 by 4 tile, red in its left half and blue in its right, over a rect
  // 10 by 6 whose top left corner is at content 100, 100 (pixel 200, 200):
  // tiles start at pixels 200, 208 and 216, the last cut to half its width;
  // its second row is cut to half its height. At 2x the 8 by 8 image maps
  // one to one onto a tile's pixels.
  writePng(folder / "assets/split.png", 4, 4, [](int x, int) { return x < 2 ? kRed : kBlue; });
  writePng(folder / "assets/split@2x.png", 8, 8, [](int x, int) { return x < 4 ? kRed : kBlue; });
  engine::Rect& rect = display.newRect(scene, 105, 103, 10, 6);
  rect.setFillColor({0, 0, 0, 1});
  rect.setPattern("assets/split.png", 4, 4);
  expectProbes(shot(), {{201, 201, kRed},     // first tile, left half
                        {206, 201, kBlue},    // first tile, right half
                        {209, 201, kRed},     // second tile begins red again
                        {217, 201, kRed},     // the cut third tile shows its red half
                        {219, 201, kRed},
                        {220, 201, kYellow},  // and nothing past the rect
                        {201, 210, kRed},     // the cut second row
                        {206, 210, kBlue},
                        {201, 212, kYellow}});
}

TEST_F(PainterTest, WholeTilesStretchToFillTheRectWithoutACut) {
  // The same tile asked at 4 by 4 over 10 by 6: 3 tiles across (10/4 is
  // nearest 3) of 10/3 units, 2 down (6/4 nearest 2) of 3 units, each
  // showing its blue half, where cut tiles would show only red at the edges.
  writePng(folder / "assets/split.png", 4, 4, [](int x, int) { return x < 2 ? kRed : kBlue; });
  struct Case {
    float width, height;
    std::vector<Probe> probes;
  };
  const std::vector<Case> cases{
      // Tiles 3.33 units (6.67 pixels) wide: blue from 3.33 to 6.67 pixels into each.
      {10, 6, {{201, 201, kRed}, {205, 201, kBlue}, {218, 201, kBlue}, {219, 207, kBlue}, {220, 201, kYellow}}},
      // Too small for one tile as asked: still one whole tile, squeezed.
      {1, 1, {{200, 200, kRed}, {201, 201, kBlue}, {202, 201, kYellow}}},
  };
  for (const Case& c : cases) {
    scene.clear();
    engine::Rect& rect = display.newRect(scene, 100 + c.width / 2, 100 + c.height / 2, c.width, c.height);
    rect.setFillColor({0, 0, 0, 1});
    rect.setPattern("assets/split.png", 4, 4, true);
    SCOPED_TRACE(testing::Message() << c.width << " by " << c.height);
    expectProbes(shot(), c.probes);
  }
}

TEST_F(PainterTest, DashedOutlineBreaksEverySideAndKeepsTheCorners) {
  // 100 by 50 centred, pixels 380 to 580 across and 310 to 410 down; a 4-unit
  // outline (pixels 376 to 384 on the left). The top side, 104 units from
  // outer corner to outer corner, takes round(110/16) = 7 dashes of 68/7
  // units with gaps of 6: dashes from pixel 376, 407.4, 438.9...
  engine::Rect& frame = display.newRect(scene, 240, 180, 100, 50);
  frame.setFillColor({1, 1, 1, 0});
  frame.setStroke({0, 0, 0, 1}, 4);
  frame.setStrokeDash(10, 6);
  const Picture picture = shot();
  expectProbes(picture, {{378, 308, kBlack},   // the top left corner
                         {582, 412, kBlack},   // the bottom right corner
                         {578, 308, kBlack},   // the top right corner
                         {390, 308, kBlack},   // the first dash
                         {400, 308, kYellow},  // its gap
                         {410, 308, kBlack},   // the second dash
                         {400, 412, kYellow},  // the bottom side is laid the same
                         {480, 360, kYellow}});
  // The left side, 54 units tall: round(60/16) = 4 dashes of 9 units and 3 gaps.
  EXPECT_EQ(picture.at(378, 334), kYellow);  // first gap: 9 to 15 units down
  EXPECT_EQ(picture.at(378, 340), kBlack);   // second dash
  // The top side as dark as its dashes and no more: 68 of its 104 units.
  EXPECT_NEAR(picture.count(376, 307, 584, 308, dark), 136, 3);
}

TEST_F(PainterTest, RoundedRectDrawsItsOutlineWholeAndLaysNoPattern) {
  engine::Rect& rect = display.newRect(scene, 240, 180, 100, 50);
  rect.setFillColor({1, 1, 1, 0});
  rect.setStroke({0, 0, 0, 1}, 4);
  rect.setCornerRadius(10);
  rect.setStrokeDash(10, 6);
  rect.setPattern("assets/halves.png", 8, 8);
  const Picture picture = shot();
  EXPECT_EQ(picture.count(400, 307, 560, 308, dark), 160);  // the top side unbroken
  EXPECT_EQ(picture.count(400, 330, 560, 390, [](const Rgba& c) { return !(c == kYellow); }), 0);
}

TEST_F(PainterTest, RoundedRectFillsInsideItsCurvedCornersWithoutSeams) {
  // 100 by 50 at scale 2, pixels 380 to 580 across and 310 to 410 down; the
  // corners are quarter circles of 40 pixels about 420, 350 and so on.
  engine::Rect& box = display.newRect(scene, 240, 180, 100, 50);
  box.setCornerRadius(20);
  box.setFillColor({1, 0, 0, 1});
  expectProbes(shot(), {{382, 312, kYellow},  // the corner itself
                        {480, 312, kRed},
                        {382, 360, kRed},
                        {577, 407, kYellow},
                        {394, 324, kRed},      // inside the curve on its diagonal
                        {389, 319, kYellow},   // outside it
                        {566, 396, kRed},
                        {571, 401, kYellow}});
  // Half see-through, at a whole and an uneven scale: the rectangles and the
  // corners' triangles must neither overlap (darker) nor leave gaps (the
  // background) where they meet, the renderer's rounding aside.
  box.setFillColor({1, 0, 0, 0.5f});
  for (const auto& [w, h] : {std::pair{960, 720}, std::pair{1000, 600}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    display.setViewport(w, h);
    const Picture see = shot();
    const engine::Point low = display.toPixels({190, 155}), high = display.toPixels({290, 205});
    const Rgba blend = see.at(static_cast<int>((low.x + high.x) / 2), static_cast<int>((low.y + high.y) / 2));
    EXPECT_TRUE(near(blend, {255, 119, 0}, 2)) << blend.r << " " << blend.g << " " << blend.b;
    const int left = static_cast<int>(low.x), top = static_cast<int>(low.y);
    const int right = static_cast<int>(high.x) + 1, bottom = static_cast<int>(high.y) + 1;
    EXPECT_EQ(see.count(left, top, right, bottom, [&](const Rgba& c) { return !near(c, blend, 2) && !(c == kYellow); }),
              0);
    // No gap: across the middle, and just inside where the corners meet the
    // rectangles, every pixel is the blend.
    const int corner = static_cast<int>(20 * display.scale());
    auto blendAlong = [&](int x0, int y0, int x1, int y1) {
      return see.count(x0, y0, x1, y1, [&](const Rgba& c) { return !near(c, blend, 2); });
    };
    EXPECT_EQ(blendAlong(left + 2, (top + bottom) / 2, right - 2, (top + bottom) / 2 + 1), 0);
    EXPECT_EQ(blendAlong((left + right) / 2, top + 2, (left + right) / 2 + 1, bottom - 2), 0);
    EXPECT_EQ(blendAlong(left + 3, top + corner - 2, right - 3, top + corner - 1), 0);
    EXPECT_EQ(blendAlong(left + corner - 2, top + 3, left + corner - 1, bottom - 3), 0);
  }
}

TEST_F(PainterTest, RoundedOutlineFollowsTheCornersAsAnEvenBand) {
  // A 4-unit outline centred on the edge: on the diagonal of the top left
  // corner the band lies 36 to 44 pixels from the corner's centre 420, 350.
  engine::Rect& frame = display.newRect(scene, 240, 180, 100, 50);
  frame.setCornerRadius(20);
  frame.setFillColor({1, 1, 1, 0});
  frame.setStroke({0, 0, 0, 1}, 4);
  expectProbes(shot(), {{378, 308, kYellow},  // a square outline's corner
                        {392, 322, kBlack},    // 39.6 from the centre
                        {386, 316, kYellow},   // 48 from it
                        {397, 327, kYellow},   // 32.5 from it
                        {378, 360, kBlack},
                        {480, 312, kBlack},
                        {480, 360, kYellow}});
  // Half see-through, every pixel of the band is the same colour (within
  // the renderer's rounding): where triangles overlapped it would be darker.
  frame.setStroke({0, 0, 0, 0.5f}, 4);
  const Picture see = shot();
  const Rgba band = see.at(378, 360);
  EXPECT_TRUE(near(band, {128, 119, 0}, 2)) << band.r << " " << band.g << " " << band.b;
  EXPECT_EQ(see.count(370, 300, 590, 420, [&](const Rgba& c) { return !near(c, band, 2) && !(c == kYellow); }), 0);
}

TEST_F(PainterTest, FillTintsAWhiteImage) {
  struct Case {
    engine::Color fill;
    Rgba expected;
  };
  for (const Case& c : {Case{{1, 1, 1, 1}, kWhite}, Case{{0, 0, 0, 1}, kBlack}, Case{{1, 0, 0, 1}, kRed}}) {
    scene.clear();
    engine::Image& image = display.newImage(scene, "assets/white.png", 100, 100);
    image.setPosition(240, 180);
    image.setFillColor(c.fill);
    expectProbes(shot(), {{480, 360, c.expected}, {480 + 110, 360, kYellow}});
  }
}

TEST_F(PainterTest, AlphaBlendsAndMultipliesDownTheTree) {
  display.setBackgroundColor({0, 0, 0, 1});
  struct Case {
    bool image;
    float objectAlpha, groupAlpha;
    int grey;
  };
  const Case cases[] = {{false, 0.5f, 1, 128}, {false, 1, 0.5f, 128}, {false, 0.5f, 0.5f, 64},
                        {false, 1, 0, 0},      {true, 0.5f, 1, 128},   {true, 0.5f, 0.5f, 64}};
  for (const Case& c : cases) {
    scene.clear();
    engine::Group& group = display.newGroup(&scene);
    group.setAlpha(c.groupAlpha);
    engine::DisplayObject& object = c.image ? static_cast<engine::DisplayObject&>(
                                                  display.newImage(group, "assets/white.png", 100, 100))
                                            : display.newRect(group, 0, 0, 100, 100);
    object.setPosition(240, 180);
    object.setAlpha(c.objectAlpha);
    const Picture picture = shot();
    ASSERT_TRUE(picture.valid());
    const Rgba got = picture.at(480, 360);
    EXPECT_TRUE(near(got, Rgba{c.grey, c.grey, c.grey}, 2))
        << (c.image ? "image" : "rect") << " alpha " << c.objectAlpha << " in group alpha " << c.groupAlpha
        << " gave " << testing::PrintToString(got);
  }
}

TEST_F(PainterTest, HiddenObjectsAndTheirChildrenAreNotDrawn) {
  engine::Group& hidden = display.newGroup(&scene);
  display.newRect(hidden, 100, 180, 40, 40).setFillColor({1, 0, 0, 1});
  hidden.setVisible(false);
  engine::Group& shown = display.newGroup(&scene);
  display.newRect(shown, 240, 180, 40, 40).setFillColor({1, 0, 0, 1});
  engine::Rect& hiddenChild = display.newRect(shown, 380, 180, 40, 40);
  hiddenChild.setFillColor({1, 0, 0, 1});
  hiddenChild.setVisible(false);
  expectProbes(shot(), {{200, 360, kYellow}, {480, 360, kRed}, {760, 360, kYellow}});
}

TEST_F(PainterTest, MirroringSwapsAnImagesSides) {
  struct Case {
    float groupXScale, xScale, yScale;
    Rgba left, right;
  };
  const Case cases[] = {{1, 1, 1, kRed, kBlue},
                        {1, -1, 1, kBlue, kRed},
                        {-1, 1, 1, kBlue, kRed},
                        {-1, -1, 1, kRed, kBlue},
                        {1, 1, -1, kRed, kBlue}};
  for (const Case& c : cases) {
    scene.clear();
    engine::Group& group = display.newGroup(&scene);
    group.setPosition(240, 180);
    group.setScale(c.groupXScale, 1);
    engine::Image& image = display.newImage(group, "assets/halves.png", 100, 50);
    image.setScale(c.xScale, c.yScale);
    const Picture picture = shot();
    ASSERT_TRUE(picture.valid());
    EXPECT_EQ(picture.at(480 - 50, 360), c.left) << "scales " << c.groupXScale << ", " << c.xScale << ", " << c.yScale;
    EXPECT_EQ(picture.at(480 + 50, 360), c.right) << "scales " << c.groupXScale << ", " << c.xScale << ", " << c.yScale;
  }
}

TEST_F(PainterTest, LetterboxLeavesMarginsInTheBackgroundAndDrawsWhatLiesThere) {
  // 1200 by 720 is scale 2 with 120 pixels of margin on each side.
  display.setViewport(1200, 720);
  display.newRect(scene, 240, 180, 480, 360).setFillColor({0, 0, 0, 1});
  // Left of the content area, in the margin: shown, not cut off.
  display.newRect(scene, -30, 180, 20, 20).setFillColor({1, 0, 0, 1});
  expectProbes(shot(), {{115, 360, kYellow},
                        {5, 100, kYellow},
                        {125, 360, kBlack},
                        {1075, 360, kBlack},
                        {1085, 360, kYellow},
                        {1195, 600, kYellow},
                        {60, 360, kRed}});
}

TEST_F(PainterTest, ImageUsesTheVariantForTheScale) {
  writePng(folder / "assets/pick.png", 4, 4, [](int, int) { return kRed; });
  writePng(folder / "assets/pick@2x.png", 8, 8, [](int, int) { return kBlue; });
  display.newImage(scene, "assets/pick.png", 100, 100).setPosition(240, 180);
  display.setViewport(480, 360);
  expectProbes(shot(), {{240, 180, kRed}});
  display.setViewport(960, 720);
  expectProbes(shot(), {{480, 360, kBlue}});
}

TEST_F(PainterTest, MissingOrDamagedImageDrawsAPlaceholderAndSaysWhich) {
  { std::ofstream(folder / "assets/damaged.png") << "not a picture"; }
  for (const char* path : {"assets/none.png", "assets/damaged.png"}) {
    scene.clear();
    engine::Image& image = display.newImage(scene, path, 100, 100);
    image.setPosition(240, 180);
    image.setFillColor({0, 0, 0, 1});  // even tinted black it must not vanish
    const Picture picture = shot();
    ASSERT_TRUE(picture.valid());
    const int inside = 200 * 200;
    const int magenta = picture.count(380, 260, 580, 460, [](const Rgba& c) { return c == kMagenta; });
    const int black = picture.count(380, 260, 580, 460, [](const Rgba& c) { return c == kBlack; });
    EXPECT_GT(magenta, inside / 4) << path;
    EXPECT_GT(black, inside / 4) << path;
    EXPECT_EQ(picture.at(480 + 110, 360), kYellow) << path;
    EXPECT_TRUE(traced(path)) << path;
  }
}

TEST_F(PainterTest, TextDrawsDarkPixelsInsideItsRectangleOnly) {
  engine::Text& text = display.newText(scene, "Vimbrel", 240, 180, "Arial-BoldMT", 40);
  text.setFillColor({0, 0, 0, 1});
  const Picture picture = shot();
  ASSERT_TRUE(picture.valid());
  const float scale = display.scale();
  const int left = static_cast<int>(480 - text.width() * scale / 2) - 1;
  const int right = static_cast<int>(480 + text.width() * scale / 2) + 1;
  const int top = static_cast<int>(360 - text.height() * scale / 2) - 1;
  const int bottom = static_cast<int>(360 + text.height() * scale / 2) + 1;
  const int inside = picture.count(left, top, right, bottom, dark);
  const int everywhere = picture.count(0, 0, picture.width(), picture.height(), dark);
  EXPECT_GT(inside, (right - left) * (bottom - top) / 10);
  EXPECT_EQ(everywhere, inside);
}

TEST_F(PainterTest, SameTreeGivesTheSamePixels) {
  engine::Image& image = display.newImage(scene, "assets/halves.png", 90, 60);
  image.setPosition(150, 120);
  image.setRotation(33);
  image.setScale(-1, 1.5f);
  image.setAlpha(0.7f);
  engine::Rect& rect = display.newRect(scene, 300, 200, 80, 40);
  rect.setRotation(-20);
  rect.setFillColor({1, 0.95f, 0, 1});
  rect.setStroke({0, 0, 0, 0.6f}, 3);
  display.newText(scene, "Level 12", 240, 300, "Arial-BoldMT", 30).setFillColor({0, 0, 0, 1});
  display.newImage(scene, "assets/none.png", 30, 30).setPosition(420, 60);
  const Picture first = shot();
  const Picture second = shot();
  ASSERT_TRUE(first.valid() && second.valid());
  EXPECT_TRUE(first.samePixels(second));
  // And the tree did draw something, so the sameness means something.
  EXPECT_GT(first.count(0, 0, first.width(), first.height(), [](const Rgba& c) { return c != kYellow; }), 1000);
}

// A window keeps one painter, with its caches, for the whole run; this one
// draws into memory so the frames can be read back.
class KeptPainter {
 public:
  explicit KeptPainter(engine::Display& display)
      : target_(SDL_CreateRGBSurfaceWithFormat(0, display.pixelWidth(), display.pixelHeight(), 32,
                                               SDL_PIXELFORMAT_ARGB8888)),
        renderer_(target_ ? SDL_CreateSoftwareRenderer(target_.get()) : nullptr, SDL_DestroyRenderer),
        painter_(renderer_ ? std::make_unique<engine::Painter>(renderer_.get(), display) : nullptr) {}

  bool ready() const { return painter_ != nullptr; }
  void draw() {
    painter_->draw();
    SDL_RenderFlush(renderer_.get());
  }
  Picture frame() {
    draw();
    return Picture(target_.get());
  }

 private:
  Surface target_;
  std::unique_ptr<SDL_Renderer, void (*)(SDL_Renderer*)> renderer_;
  std::unique_ptr<engine::Painter> painter_;
};

TEST_F(PainterTest, PainterKeptAcrossFramesDrawsWhatChanged) {
  engine::Text& text = display.newText(scene, "I", 240, 100, "Arial-BoldMT", 40);
  text.setFillColor({0, 0, 0, 1});
  engine::Image& image = display.newImage(scene, "assets/white.png", 100, 50);
  image.setPosition(240, 250);
  KeptPainter painter(display);
  ASSERT_TRUE(painter.ready()) << SDL_GetError();

  const Picture before = painter.frame();
  text.setText("WWWWWW");
  image.setImage("assets/halves.png");
  const Picture after = painter.frame();
  ASSERT_TRUE(before.valid() && after.valid());

  EXPECT_EQ(before.at(480 - 50, 500), kWhite);
  EXPECT_EQ(after.at(480 - 50, 500), kRed);
  EXPECT_EQ(after.at(480 + 50, 500), kBlue);
  // What it kept from the first frame must not show: the second frame is
  // what a fresh painter draws of the changed tree.
  EXPECT_FALSE(after.samePixels(before));
  EXPECT_TRUE(after.samePixels(shot()));
}

TEST_F(PainterTest, NearlyTransparentObjectsLeaveNoGhost) {
  // Alpha 0.01 is how the game keeps a control touchable and unseen.
  display.setBackgroundColor({0, 0, 0, 1});
  engine::Image& unseen = display.newImage(scene, "assets/white.png", 100, 100);
  unseen.setPosition(120, 180);
  unseen.setAlpha(0.01f);
  engine::Rect& faint = display.newRect(scene, 360, 180, 100, 100);
  faint.setFillColor({1, 1, 1, 1});
  faint.setAlpha(0.05f);
  const Picture picture = shot();
  EXPECT_EQ(picture.at(240, 360), kBlack);
  EXPECT_TRUE(near(picture.at(720, 360), Rgba{13, 13, 13}, 2));  // 5 % is still seen
}

TEST_F(PainterTest, OutlinedTextIsItsFillInsideAnOutlineOfItsOwnColour) {
  display.setBackgroundColor({0, 0, 1, 1});
  engine::Text& text = display.newText(scene, "I", 240, 180, "Arial-BoldMT", 80);
  text.setFillColor({1, 1, 0, 1});
  const auto yellow = [](const Rgba& c) { return c.r > 200 && c.g > 200 && c.b < 60; };
  const auto black = [](const Rgba& c) { return c.r < 40 && c.g < 40 && c.b < 40; };
  const Picture plain = shot();
  EXPECT_GT(plain.count(0, 0, 960, 720, yellow), 500);
  EXPECT_EQ(plain.count(0, 0, 960, 720, black), 0);

  text.setOutline({0, 0, 0, 1}, 3);
  const Picture outlined = shot();
  EXPECT_GT(outlined.count(0, 0, 960, 720, yellow), 500);
  EXPECT_GT(outlined.count(0, 0, 960, 720, black), 500);
  // The fill stays where it was: the middle of the letter's stem is yellow,
  // and the outline lies beside it, left and right.
  EXPECT_TRUE(yellow(outlined.at(480, 360)));
  int firstBlack = -1, firstYellow = -1;
  for (int x = 380; x < 480; ++x) {
    if (firstBlack < 0 && black(outlined.at(x, 360))) firstBlack = x;
    if (firstYellow < 0 && yellow(outlined.at(x, 360))) firstYellow = x;
  }
  ASSERT_GE(firstBlack, 0);
  EXPECT_LT(firstBlack, firstYellow);
}

TEST_F(PainterTest, TextCacheStaysRightPastItsBound) {
  display.setViewport(480, 360);
  KeptPainter painter(display);
  ASSERT_TRUE(painter.ready()) << SDL_GetError();

  // More texts on one screen than the cache keeps between frames.
  engine::Group& crowd = display.newGroup(&scene);
  for (int i = 0; i < 400; ++i) {
    display.newText(crowd, std::to_string(i), 12.0f + (i % 20) * 24, 9.0f + (i / 20) * 18, "Arial-BoldMT", 10)
        .setFillColor({0, 0, 0, 1});
  }
  EXPECT_TRUE(painter.frame().samePixels(shot()));
  EXPECT_TRUE(painter.frame().samePixels(shot()));

  // Then one counter changing every frame, and back to a text long gone from the cache.
  crowd.removeSelf();
  engine::Text& counter = display.newText(scene, "0", 240, 180, "Arial-BoldMT", 30);
  counter.setFillColor({0, 0, 0, 1});
  for (int i = 0; i < 400; ++i) {
    counter.setText(std::to_string(i));
    painter.draw();
  }
  counter.setText("7");
  EXPECT_TRUE(painter.frame().samePixels(shot()));
}

TEST_F(PainterTest, ScreenshotThatCannotBeWrittenNamesTheFile) {
  const fs::path file = folder / "no-such-folder" / "frame.png";
  std::string error;
  EXPECT_FALSE(engine::saveScreenshot(display, file, &error));
  EXPECT_NE(error.find(file.string()), std::string::npos) << error;
}

}  // namespace
