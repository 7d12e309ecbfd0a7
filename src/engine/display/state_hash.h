// A hash of state, to the last bit: FNV-1a over the bytes of what is folded
// in. The window's frame signature and the level tool's digest of a run use it.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "engine/display/geometry.h"

namespace engine {

class StateHash final {
 public:
  void add(std::uint64_t value) {
    for (int i = 0; i < 8; ++i) {
      h_ ^= (value >> (8 * i)) & 0xff;
      h_ *= 1099511628211ull;
    }
  }
  void add(float value) {
    // Copied, not bit_cast: the web build's standard library has no bit_cast.
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    add(static_cast<std::uint64_t>(bits));
  }
  void add(const Color& c) { add(c.r), add(c.g), add(c.b), add(c.a); }
  void add(const std::string& s) { add(static_cast<std::uint64_t>(std::hash<std::string>{}(s))); }
  std::uint64_t value() const { return h_; }

 private:
  std::uint64_t h_ = 14695981039346656037ull;
};

}  // namespace engine
