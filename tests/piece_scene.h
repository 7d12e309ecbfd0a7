// The fixture the piece tests share: a level built from one design record
// on a whole headless game, and what they read of its pieces, bodies and
// sounds.
#pragma once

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

namespace piece_testing {

using engine::DisplayObject;
using nlohmann::literals::operator""_json;
using testing_support::HeadlessGame;

constexpr double kPi = 3.14159265358979323846;

// Screen coordinates with y growing downward, so top is the smaller number. Tests fill it with
// brace lists such as {190, 247, 290, 250}, so the order of the fields must stay left, top, right,
// bottom.
struct Bounds {
  float left, top, right, bottom;
};

// Works depth-first: a child is added before its own children and siblings keep their order, while
// the starting group itself is left out. The pointers are borrowed from the scene and must not be
// used after their objects are gone.
inline void collect(engine::Group& group, std::vector<DisplayObject*>& out) {
  for (const auto& child : group.children()) {
    out.push_back(child.get());
    if (child->kind() == DisplayObject::Kind::Group)
      collect(static_cast<engine::Group&>(*child), out);
  }
}

// The result is a reference, so an object that is no image needs the static empty string to refer
// to. The kind has to be tested before the cast.
inline const std::string& imagePath(const DisplayObject& object) {
  static const std::string kNone;
  return object.kind() == DisplayObject::Kind::Image
             ? static_cast<const engine::Image&>(object).path()
             : kNone;
}

/// What the object draws, as an upright box on the screen.
inline Bounds drawnBounds(const DisplayObject& object) {
  const engine::Affine t = object.worldTransform();
  const float left = -object.anchorX() * object.width(), top = -object.anchorY() * object.height();
  // The box starts inside out, so the first corner replaces all four sides.
  Bounds b{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
           std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
  // Once an object is turned, any corner can be the outermost, so all four go through the
  // transform. A box 3 wide and 100 high turned by 90 degrees comes out 100 wide and 3 high.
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
inline double angleTo(double fromX, double fromY, double toX, double toY) {
  const double a = std::atan2(toY - fromY, toX - fromX) * 180 / kPi;
  // atan2 gives negative angles for points above the start: straight up is -90, which becomes 270.
  return a < 0 ? a + 360 : a;
}

/// A level built from one design record, on a fresh game.
class PieceScene : public ::testing::Test {
 protected:
  void SetUp() override { game.enter(); }

  /// Enters level 1 with this record as its whole design.
  void build(const nlohmann::json& record) {
    // A failed ASSERT leaves only build(), not the test that called it, so the test body still
    // runs on.
    ASSERT_TRUE(vimbrel::saveLevelDesign(game.game(), {{"level1", record}}));
    game.engine().scenes().gotoScene("stages.level1");
    game.frames(1);
    ASSERT_EQ(game.engine().scenes().currentName(), "stages.level1");
  }

  /// Presses start as if a man had been chosen.
  void start() {
    game.game().attempt->manTouched = true;
    // Both halves of the tap are queued at one point before the frame runs. That frame already
    // belongs to the run, so tests that count time from the start must add it.
    game.engine().input().push(engine::TouchPhase::Began, 420, 47);
    game.engine().input().push(engine::TouchPhase::Ended, 420, 47);
    game.frames(1);
    ASSERT_TRUE(game.engine().physics().running());
  }

  std::vector<DisplayObject*> objects() {
    std::vector<DisplayObject*> out;
    // Without a current group the list stays empty. The scene is walked afresh on each call, so
    // objects made since the last call are found.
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
  // Searches pieces only, while images() looks through every object collected from the scene. Both
  // keep scene order, which tests use to tell the first match from the second.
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
    EXPECT_EQ(found.size(), 1u) << path;
    // The size check only records a failure, but with nothing found there is no reference to
    // return, so the throw ends the test. With two or more matches the test is marked failed and
    // goes on with the first.
    if (found.empty()) throw std::runtime_error("no " + path);
    return *found.front();
  }

  engine::Physics& physics() { return game.engine().physics(); }
  engine::Point velocity(DisplayObject& o) { return physics().linearVelocity(physics().bodyOf(o)); }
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
      out.push_back(b);
    });
    return out;
  }

  /// The sound plays of one file, in order.
  std::vector<nlohmann::json> plays(const std::string& file) {
    std::vector<nlohmann::json> out;
    for (const auto& e : game.events("sound")) {
      // The empty defaults let an event that lacks one of these keys be passed over instead of
      // throwing.
      if (e.value("op", "") == "play" && e.value("file", "") == file) out.push_back(e);
    }
    return out;
  }

  HeadlessGame game;
};

inline ::testing::AssertionResult boundsNear(const Bounds& actual, const Bounds& expected,
                                      float tolerance = 0.01f) {
  // The tolerance is inclusive and applies to each edge on its own. An edge that is NaN fails its
  // comparison, so such a box is not near.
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

inline bool hasShape(const std::vector<Bounds>& shapes, const Bounds& expected) {
  return std::any_of(shapes.begin(), shapes.end(), [&](const Bounds& b) {
    // Looser than the default 0.01, because these boxes come from physics outlines. The cast keeps
    // the verdict and drops the message.
    return static_cast<bool>(boundsNear(b, expected, 0.05f));
  });
}

}  // namespace piece_testing
