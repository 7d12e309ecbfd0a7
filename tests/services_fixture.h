// The outside services on a headless game with the sandboxes answering by
// command: a game on a phone's profile, the answers a script would give,
// and what the trace, the progress record and the screen show of them. The
// fixture of the purchase, advertisement, achievement, share, push, shop
// and in-level purchase menu tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/display/display.h"
#include "engine/input/input.h"
#include "engine/services/services.h"
#include "services/ultimate_interactions.h"
#include "support.h"

namespace services_testing {

using engine::Platform;
using nlohmann::json;
using testing_support::HeadlessGame;
using Words = std::vector<std::string>;

inline constexpr const char* kLives5 = "com.qorta.vimbrel.lives5";
inline constexpr const char* kLives20 = "com.qorta.vimbrel.lives20";
inline constexpr const char* kHints10 = "com.qorta.vimbrel.hints10";
inline constexpr const char* kRemoveAds = "com.qorta.vimbrel.removeads";

inline engine::Options on(Platform platform) {
  engine::Options options;
  options.platform = platform;
  return options;
}

inline void collectAll(engine::Group& root, std::vector<engine::DisplayObject*>& out) {
  for (const auto& child : root.children()) {
    if (child->removed()) continue;
    out.push_back(child.get());
    if (child->kind() == engine::DisplayObject::Kind::Group)
      collectAll(static_cast<engine::Group&>(*child), out);
  }
}

class ServicesTest : public ::testing::Test {
 protected:
  /// A game on this profile, through start-up; `askPlayer` as in a window.
  void start(Platform platform, bool askPlayer = false) {
    headless_ = std::make_unique<HeadlessGame>(on(platform));
    engine().services().setAskPlayer(askPlayer);
    headless_->enter();
    frames(1);
  }

  engine::Engine& engine() { return headless_->engine(); }
  vimbrel::Game& game() { return headless_->game(); }
  void frames(int n) { headless_->frames(n); }
  /// A sandbox's answer, as a script verb gives it, delivered at the next frame.
  void answer(const std::string& verb, const Words& args) {
    EXPECT_TRUE(engine().services().command(verb, args)) << verb;
    frames(2);
  }

  std::vector<json> service(const std::string& name, const std::string& request) {
    std::vector<json> out;
    for (const auto& e : headless_->events("service")) {
      if (e.value("service", "") == name && e.value("request", "") == request) out.push_back(e);
    }
    return out;
  }
  std::vector<json> replies(const std::string& name, const std::string& reply) {
    std::vector<json> out;
    for (const auto& e : headless_->events("service")) {
      if (e.value("service", "") == name && e.value("reply", "") == reply) out.push_back(e);
    }
    return out;
  }
  /// The alerts shown with this title, in order.
  std::vector<json> alerts(const std::string& title) {
    std::vector<json> out;
    for (const auto& e : headless_->events("alert")) {
      if (e.value("title", "") == title && e.contains("message")) out.push_back(e);
    }
    return out;
  }
  std::size_t errors() { return headless_->events("error").size(); }
  std::size_t stores() { return headless_->events("store").size(); }
  vimbrel::SaveTable stored() {
    auto table = vimbrel::loadSaveTable(engine().preferences(), engine().trace());
    EXPECT_TRUE(table) << "no progress record stored";
    return table ? *table : vimbrel::SaveTable();
  }

  /// A counter text on the stage, marked with what it counts.
  engine::Handle<engine::Text> counterText(vimbrel::CounterKind kind, const std::string& s) {
    auto handle = text(s);
    vimbrel::UltimateInteractions::markCounter(*handle.get(), kind);
    return handle;
  }
  /// A text on the stage, as a screen's counter text or row label would be.
  engine::Handle<engine::Text> text(const std::string& s) {
    return engine()
        .display()
        .newText(engine().display().stage(), s, 10, 10, "Arial-BoldMT", 12)
        .textHandle();
  }
  std::vector<engine::DisplayObject*> everything() {
    std::vector<engine::DisplayObject*> out;
    collectAll(engine().display().stage(), out);
    return out;
  }
  std::vector<engine::Text*> texts(const std::string& s) {
    std::vector<engine::Text*> out;
    for (auto* o : everything()) {
      if (o->kind() == engine::DisplayObject::Kind::Text &&
          static_cast<engine::Text*>(o)->text() == s) {
        out.push_back(static_cast<engine::Text*>(o));
      }
    }
    return out;
  }
  std::vector<engine::Image*> images(const std::string& path) {
    std::vector<engine::Image*> out;
    for (auto* o : everything()) {
      if (o->kind() == engine::DisplayObject::Kind::Image &&
          static_cast<engine::Image*>(o)->path() == path) {
        out.push_back(static_cast<engine::Image*>(o));
      }
    }
    return out;
  }
  static engine::Point centreOf(const engine::DisplayObject& o) {
    return o.worldTransform().apply({0, 0});
  }

  void touch(engine::TouchPhase phase, float x, float y) {
    engine().input().push(phase, x, y);
    frames(1);
  }
  void tap(engine::Point p) {
    touch(engine::TouchPhase::Began, p.x, p.y);
    touch(engine::TouchPhase::Ended, p.x, p.y);
    frames(1);
  }
  /// A drag sideways that ends at rest, so the strip stops where the finger left it.
  void dragSlowly(engine::Point from, float dx) {
    touch(engine::TouchPhase::Began, from.x, from.y);
    const int steps = static_cast<int>(std::abs(dx) / 10);
    for (int i = 1; i <= steps; ++i)
      touch(engine::TouchPhase::Moved, from.x + dx * i / steps, from.y);
    for (int i = 0; i < 20; ++i) touch(engine::TouchPhase::Moved, from.x + dx, from.y);
    touch(engine::TouchPhase::Ended, from.x + dx, from.y);
    frames(30);
  }
  void tapText(const std::string& s) {
    const auto found = texts(s);
    ASSERT_EQ(found.size(), 1u) << s;
    tap(centreOf(*found[0]));
  }

  std::unique_ptr<HeadlessGame> headless_;
};

}  // namespace services_testing
