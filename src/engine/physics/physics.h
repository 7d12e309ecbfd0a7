// The physics world over Box2D: 30 content units a metre, y down, gravity in
// metres per second squared. Started, paused and stopped by the game; it
// steps once a frame while running.
#pragma once

#include <memory>

class b2World;

namespace engine {

inline constexpr float kUnitsPerMetre = 30;

class Physics final {
 public:
  Physics();
  ~Physics();
  Physics(const Physics&) = delete;
  Physics& operator=(const Physics&) = delete;

  /// Makes the world if there is none and sets it running.
  void start();
  void pause();
  /// Destroys the world and every body in it.
  void stop();
  bool started() const { return world_ != nullptr; }
  bool running() const { return world_ && running_; }

  void setGravity(float gx, float gy);
  float gravityX() const { return gx_; }
  float gravityY() const { return gy_; }
  /// Outlines every shape over the scene, for designers.
  void setDebugDraw(bool on) { debugDraw_ = on; }
  bool debugDraw() const { return debugDraw_; }

  /// One step of 1/60 s (8 velocity, 3 position iterations) when running.
  void step();

 private:
  std::unique_ptr<b2World> world_;
  bool running_ = false;
  bool debugDraw_ = false;
  float gx_ = 0, gy_ = 9.8f;
};

}  // namespace engine
