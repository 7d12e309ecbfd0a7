#include "engine/runtime/scene_manager.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "engine/display/display.h"
#include "engine/input/input.h"
#include "engine/runtime/engine.h"
#include "engine/trace/guard.h"

namespace engine {
namespace {

// Everything started in this scope goes: timers, transitions, per-frame and
// screen-wide listeners, and every touch focus.
void cancelScope(Engine& engine, ScopeId scope) {
  engine.timers().cancelScope(scope);
  engine.transitions().cancelScope(scope);
  engine.frameListeners().cancelScope(scope);
  engine.input().cancelScope(scope);
  engine.keys().cancelScope(scope);
}

}  // namespace

SceneManager::~SceneManager() = default;

void SceneManager::registerScene(const std::string& name, SceneFactory factory) {
  factories_[name] = std::move(factory);
}

void SceneManager::gotoScene(const std::string& name, std::function<void()> then) {
  if (!has(name)) {
    engine_.trace().error("unknown scene \"" + name + "\"; staying in \"" + currentName_ + "\"");
    return;
  }
  pending_ = name;
  then_ = std::move(then);
}

void SceneManager::leave() {
  // Before the first scene there is only the run's scope, and what belongs
  // to the run stays (nor is there any input yet when the engine never started).
  const ScopeId scope = engine_.scopes().current();
  if (scope != kRunScope) cancelScope(engine_, scope);
  if (Group* group = group_.get()) group->removeSelf();
  group_.reset();
  current_.reset();
  currentName_.clear();
}

void SceneManager::carryOut() {
  if (!pending_) return;
  const std::string name = std::move(*pending_);
  auto then = std::move(then_);
  pending_.reset();
  then_ = nullptr;
  leave();

  engine_.scopes().enterNew();
  currentName_ = name;
  engine_.trace().write("scene", {{"name", name}});
  // A scene that fails on bad data must not take the game down: it is left
  // empty with a diagnostic, and the player can still quit.
  Group& stage = engine_.display().stage();
  const std::vector<std::shared_ptr<DisplayObject>> before = stage.children();
  std::optional<std::string> failure;
  try {
    current_ = factories_.at(name)();
    Group& group = current_->newScene();
    group_ = group.groupHandle();
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "an unknown error";
  }
  if (failure) {
    engine_.trace().error("scene \"" + name + "\" failed: " + *failure);
    // Nothing of the broken scene may act later: its timers and listeners
    // may point into a scene object that is gone, and what it put on the
    // stage would stay over every later scene.
    cancelScope(engine_, engine_.scopes().current());
    for (const auto& child : std::vector(stage.children())) {
      if (std::find(before.begin(), before.end(), child) == before.end()) child->removeSelf();
    }
    group_.reset();
    current_.reset();
    if (failureScene_) {
      guarded([this](const std::string& message) { engine_.trace().error(message); },
              "the stand-in for the failed scene",
              [this, &name] { group_ = failureScene_(name).groupHandle(); });
    }
  }
  if (entered_) entered_(name);
  if (then) then();
}

}  // namespace engine
