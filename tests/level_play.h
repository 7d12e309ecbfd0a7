// Playing a level in a test: a small inline design record of men on the
// floor and balls above them, written over the working design file, then
// touches, time and what the level shows. The balls fall straight onto the
// men below them, so the fall heights fix the order of the strikes.
#pragma once

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/input/input.h"
#include "play/level_catalogue.h"
#include "play/level_design.h"
#include "play/piece.h"
#include "support.h"

namespace level_play {

/// A man standing on the floor (its top is at 339.5; a man is 60 tall).
struct ManAt {
  double x = 0;
  double y = 309.5;
  double scale = 1;
};

struct BallAt {
  double x = 0;
  double y = 0;
  double width = 40;
};

/// A ball whose bottom hangs `fall` units above the head of a man at `man`.
inline BallAt ballAbove(const ManAt& man, double fall, double width = 40, double dx = 0) {
  return {man.x + dx, man.y - 30 - fall - width / 2, width};
}

/// A design record with these men and balls and nothing else.
inline nlohmann::json designRecord(const std::vector<ManAt>& men, const std::vector<BallAt>& balls) {
  nlohmann::json record = {{"manCount", men.size()}, {"manInt", nlohmann::json::array()},
                           {"circleCount", balls.size()}, {"circleInt", nlohmann::json::array()}};
  for (const ManAt& m : men) {
    record["manInt"].push_back({{"xposition", m.x}, {"yposition", m.y}, {"scale", m.scale}, {"order", 1}});
  }
  for (const BallAt& b : balls) {
    record["circleInt"].push_back({{"xposition", b.x}, {"yposition", b.y}, {"width", b.width}, {"height", b.width}});
  }
  return record;
}

/// Every live object below `root` that `keep` accepts, in drawing order.
inline void collect(engine::Group& root, const std::function<bool(engine::DisplayObject&)>& keep,
                    std::vector<engine::DisplayObject*>& out) {
  for (const auto& child : root.children()) {
    if (child->removed()) continue;
    if (keep(*child)) out.push_back(child.get());
    if (child->kind() == engine::DisplayObject::Kind::Group) {
      collect(static_cast<engine::Group&>(*child), keep, out);
    }
  }
}

/// A level scene on a headless game, built from an inline design record.
class LevelPlay : public ::testing::Test {
 protected:
  void SetUp() override { game.enter(); }

  /// Writes `record` as the level's design over the working file and enters the level.
  void build(int level, const nlohmann::json& record) {
    nlohmann::json table = {{vimbrel::levelKey(vimbrel::levelInfo(level).record), record}};
    ASSERT_TRUE(vimbrel::saveLevelDesign(game.game(), table));
    game.engine().scenes().gotoScene(vimbrel::levelSceneName(level));
    game.frames(1);
    ASSERT_EQ(game.engine().scenes().currentName(), vimbrel::levelSceneName(level));
    men_ = objects([](engine::DisplayObject& o) { return vimbrel::tagOf(o) == "man2"; });
  }

  /// A touch that begins and ends at x, y, and the frame it is handled in.
  void touch(float x, float y) {
    game.engine().input().push(engine::TouchPhase::Began, x, y);
    game.engine().input().push(engine::TouchPhase::Ended, x, y);
    game.frames(1);
  }
  void touchMan(std::size_t i) { touch(men_.at(i)->x(), men_.at(i)->y()); }
  void pressStart() { touch(420, 47); }
  void openPauseMenu() { touch(5, 180); }
  void pressPauseHome() { touch(48, 100); }

  double now() { return game.engine().clock().nowMs(); }
  void runMs(double ms) { game.frames(static_cast<int>(std::lround(ms * 60 / 1000))); }
  /// Runs frames until `done` holds; the game time it first held, or none within `limitMs`.
  std::optional<double> runUntil(const std::function<bool()>& done, double limitMs = 10000) {
    const double end = now() + limitMs;
    while (now() <= end) {
      if (done()) return now();
      game.frames(1);
    }
    return std::nullopt;
  }

  engine::Group& scene() { return *game.engine().scenes().currentGroup(); }
  std::vector<engine::DisplayObject*> objects(const std::function<bool(engine::DisplayObject&)>& keep) {
    std::vector<engine::DisplayObject*> out;
    if (game.engine().scenes().currentGroup()) collect(scene(), keep, out);
    return out;
  }
  std::vector<engine::DisplayObject*> tagged(const std::string& tag) {
    return objects([&tag](engine::DisplayObject& o) { return vimbrel::tagOf(o) == tag; });
  }
  std::vector<engine::DisplayObject*> images(const std::string& path) {
    return objects([&path](engine::DisplayObject& o) {
      return o.kind() == engine::DisplayObject::Kind::Image && static_cast<engine::Image&>(o).path() == path;
    });
  }
  std::vector<engine::Text*> texts(const std::string& text) {
    std::vector<engine::Text*> out;
    for (auto* o : objects([&text](engine::DisplayObject& d) {
           return d.kind() == engine::DisplayObject::Kind::Text && static_cast<engine::Text&>(d).text() == text;
         })) {
      out.push_back(static_cast<engine::Text*>(o));
    }
    return out;
  }
  /// The number label on man i, or nullptr when he has none.
  engine::Text* labelOf(std::size_t i) {
    engine::DisplayObject& man = *men_.at(i);
    for (auto* o : objects([](engine::DisplayObject& d) { return d.kind() == engine::DisplayObject::Kind::Text; })) {
      if (std::abs(o->x() - (man.x() + 0.5f)) < 0.01f && std::abs(o->y() - (man.y() - 5)) < 0.01f) {
        return static_cast<engine::Text*>(o);
      }
    }
    return nullptr;
  }
  vimbrel::ManState& man(std::size_t i) { return *vimbrel::pieceOf(*men_.at(i))->man(); }
  /// Whether man i has been struck, chosen or not.
  bool struck(std::size_t i) { return man(i).hitChosen || man(i).hitUnchosen; }

  std::vector<std::string> outcomes() {
    std::vector<std::string> out;
    for (const auto& e : game.events("outcome")) out.push_back(e["result"]);
    return out;
  }
  /// When the latest outcome was shown.
  std::optional<double> outcomeMs() {
    const auto events = game.events("outcome");
    if (events.empty()) return std::nullopt;
    return events.back()["ms"].get<double>();
  }
  vimbrel::SaveTable stored() {
    return *vimbrel::loadSaveTable(game.engine().preferences(), game.engine().trace());
  }

  testing_support::HeadlessGame game;
  std::vector<engine::DisplayObject*> men_;  // in the order of the record
};

}  // namespace level_play
