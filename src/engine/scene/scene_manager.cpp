/*
 * Switches scenes in two steps: gotoScene only notes the request, and carryOut later clears away
 * the old scene, enters a new scope and builds the next one.
 */
#include "engine/scene/scene_manager.h"

#include <exception>

#include "engine/runtime/engine.h"

namespace engine {

SceneManager::~SceneManager() = default;

void SceneManager::registerScene(const std::string& name, SceneFactory factory) {
  factories_[name] = std::move(factory);
}

void SceneManager::gotoScene(const std::string& name, std::function<void()> then) {
  if (!has(name)) {
    engine_.trace().error("unknown scene \"" + name + "\"; staying in \"" + currentName_ + "\"");
    return;
  }
  // A second request before carryOut replaces the first, its callback included.
  pending_ = name;
  then_ = std::move(then);
}

void SceneManager::leave() {
  const ScopeId scope = engine_.scopes().current();
  engine_.timers().cancelScope(scope);
  engine_.transitions().cancelScope(scope);
  engine_.frameListeners().cancelScope(scope);
  engine_.input().cancelScope(scope);
  if (Group* group = group_.get()) group->removeSelf();
  group_.reset();
  current_.reset();
  currentName_.clear();
}

void SceneManager::carryOut() {
  if (!pending_) return;
  // Request and callback are taken out first, so a gotoScene made while the new scene is built
  // stays pending for the next carryOut.
  const std::string name = std::move(*pending_);
  auto then = std::move(then_);
  pending_.reset();
  then_ = nullptr;
  // Must come before enterNew: leave cancels whatever belongs to the current scope.
  leave();

  engine_.scopes().enterNew();
  currentName_ = name;
  engine_.trace().write("scene", {{"name", name}});
  // A scene that fails on bad data must not take the game down: it is left
  // empty with a diagnostic, and the player can still quit.
  try {
    current_ = factories_.at(name)();
    Group& group = current_->newScene();
    group_ = group.groupHandle();
  } catch (const std::exception& e) {
    engine_.trace().error("scene \"" + name + "\" failed: " + e.what());
  }
  // Runs even when building the scene failed.
  if (then) then();
}

}  // namespace engine
