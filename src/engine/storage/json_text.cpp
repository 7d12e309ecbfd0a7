/*
 * Tests run from cheap to costly: the byte count, then one pass over the brackets, and only then
 * the library's parser. Each refusal is worded as a predicate ("is not valid JSON ..."), so the
 * caller puts the subject in front.
 */
#include "engine/storage/json_text.h"

namespace engine::json_text {
namespace {

bool fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

// nlohmann's message without its identifier ("[json.exception.parse_error.101] ")
// and without the "last read" excerpt, which would copy the text into a
// diagnostic.
std::string problemOf(const nlohmann::json::exception& e) {
  std::string message = e.what();
  if (const auto end = message.find("] ");
      message.rfind("[json.exception.", 0) == 0 && end != std::string::npos) {
    message.erase(0, end + 2);
  }
  if (const auto from = message.find("; last read: "); from != std::string::npos) {
    // Searched from the end, since the excerpt may itself hold "; expected". That last part is
    // kept; without one, the cut runs to the end.
    const auto to = message.rfind("; expected");
    message.erase(from, to != std::string::npos && to > from ? to - from : std::string::npos);
  }
  // A number too large is quoted whole (it may be a million digits long).
  if (const auto quote = message.find('\''); quote != std::string::npos && message.size() > 200) {
    message.erase(quote);
    message += "(a number beyond the range of a double)";
  }
  return message;
}

}  // namespace

int nestingDepth(std::string_view text, int stopAbove) {
  int depth = 0;
  int deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        // Skips the escaped character, so in "a\"[" the inner quote does not end the string and
        // the bracket is not counted.
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > deepest) deepest = depth;
      // Exact only up to `stopAbove`: with 64, the 65th open level returns 65 at once.
      if (deepest > stopAbove) return deepest;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

std::optional<nlohmann::json> parse(std::string_view text, const Limits& limits, std::string* error) {
  if (text.size() > limits.maxBytes) {
    fail(error, "is " + std::to_string(text.size()) + " bytes long, more than the " +
                    std::to_string(limits.maxBytes) + " allowed");
    return std::nullopt;
  }
  if (nestingDepth(text, limits.maxDepth) > limits.maxDepth) {
    fail(error, "nests arrays or objects more than " + std::to_string(limits.maxDepth) + " deep");
    return std::nullopt;
  }
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    // The base exception type covers both syntax errors and out-of-range numbers.
    fail(error, "is not valid JSON (" + problemOf(e) + ")");
    return std::nullopt;
  }
}

}  // namespace engine::json_text
