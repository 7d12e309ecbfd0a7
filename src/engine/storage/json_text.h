// Reading JSON text that came from outside the program (a stored record, a
// file, a service's answer) within limits. The JSON library parses deep text
// without trouble, but copying or writing a value nested tens of thousands
// deep recurses once per level and overflows the stack, and a number out of
// the double range is an exception of its own. Here every such text is
// refused with one message, so a caller has one failure path.
// Depends on: nlohmann-json.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace engine::json_text {

struct Limits {
  std::size_t maxBytes = 16 * 1024 * 1024;
  /// Arrays and objects inside one another; the game's own data nests 5 deep.
  int maxDepth = 64;
};

/// The parsed value; nothing, with `error` set, when the text is too long,
/// nested too deep, not JSON, or holds a number beyond the double range.
/// The message never quotes the text.
std::optional<nlohmann::json> parse(std::string_view text, const Limits& limits, std::string* error);

/// How deep arrays and objects nest in `text` (strings are skipped); counting
/// stops once `stopAbove` is exceeded.
int nestingDepth(std::string_view text, int stopAbove);

}  // namespace engine::json_text
