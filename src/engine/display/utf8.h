// Stepping through UTF-8 text a whole character at a time, so that nothing
// cuts a text inside one.
// Depends on: nothing but the standard library.
#pragma once

#include <cstddef>
#include <string_view>

namespace engine::utf8 {

inline bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

/// The byte offset of the character after the one at `i`.
inline std::size_t next(std::string_view s, std::size_t i) {
  ++i;
  while (i < s.size() && continuationByte(s[i])) ++i;
  return i;
}

/// The byte offset of the character before `i`; 0 at the start.
inline std::size_t previous(std::string_view s, std::size_t i) {
  if (i == 0) return 0;
  --i;
  while (i > 0 && continuationByte(s[i])) --i;
  return i;
}

}  // namespace engine::utf8
