// Scenes by name. Entering a scene makes a fresh scene object (its
// constructor is what the scene does on entry), asks it for its scene group,
// and before that cancels everything the previous scene owned and destroys
// its group. A change asked for inside a handler happens at the end of the
// frame, never in the middle of it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/display/display_object.h"

namespace engine {

class Engine;

class Scene {
 public:
  Scene() = default;
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
  virtual ~Scene() = default;
  /// Builds and returns the scene group (made with Display::newGroup).
  virtual Group& newScene() = 0;
};

using SceneFactory = std::function<std::unique_ptr<Scene>()>;

class SceneManager final {
 public:
  explicit SceneManager(Engine& engine) : engine_(engine) {}
  SceneManager(const SceneManager&) = delete;
  SceneManager& operator=(const SceneManager&) = delete;
  ~SceneManager();

  void registerScene(const std::string& name, SceneFactory factory);
  bool has(const std::string& name) const { return factories_.count(name) > 0; }

  /// Asks for a change; it is carried out by carryOut(). An unknown name is a
  /// diagnostic and no change. `then` runs once the new scene is entered.
  void gotoScene(const std::string& name, std::function<void()> then = nullptr);
  bool changePending() const { return pending_.has_value(); }
  /// Carries out a requested change (step six of a frame).
  void carryOut();
  /// What stands in for a scene that throws while it is built: built in the
  /// failed scene's place, so the player has a way on (a message and a way
  /// back). Without one the failed scene is left empty.
  void setFailureScene(std::function<Group&(const std::string& failedName)> build) {
    failureScene_ = std::move(build);
  }
  /// Leaves the current scene without entering another (end of a run).
  void leave();

  /// Called with the scene's name each time a scene has been entered.
  void setEnteredListener(std::function<void(const std::string&)> listener) {
    entered_ = std::move(listener);
  }

  const std::string& currentName() const { return currentName_; }
  Scene* current() const { return current_.get(); }
  Group* currentGroup() const { return group_.get(); }

 private:
  Engine& engine_;
  std::map<std::string, SceneFactory> factories_;
  std::optional<std::string> pending_;
  std::function<void()> then_;
  std::function<void(const std::string&)> entered_;
  std::function<Group&(const std::string&)> failureScene_;
  std::string currentName_;
  std::unique_ptr<Scene> current_;
  Handle<Group> group_;
};

}  // namespace engine
