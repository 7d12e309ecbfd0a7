#include "engine/physics/physics.h"

#include <box2d/box2d.h>

namespace engine {

Physics::Physics() = default;
Physics::~Physics() = default;

void Physics::start() {
  if (!world_) world_ = std::make_unique<b2World>(b2Vec2(gx_, gy_));
  running_ = true;
}

void Physics::pause() { running_ = false; }

void Physics::stop() {
  world_.reset();
  running_ = false;
}

void Physics::setGravity(float gx, float gy) {
  gx_ = gx, gy_ = gy;
  if (world_) world_->SetGravity(b2Vec2(gx, gy));
}

void Physics::step() {
  if (!running()) return;
  world_->Step(1.0f / 60.0f, 8, 3);
}

}  // namespace engine
