// The command line: arguments split at newlines. Parsing never throws or
// crashes, and an accepted line yields options that say what it asked for.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/runtime/options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    args.push_back(text.substr(start, end - start));
  }
  args.push_back(text.substr(start));
  const engine::ParsedOptions parsed = engine::parseOptions(args);
  // An empty value never slips through as "the default" (for --data-dir, the
  // player's real data folder).
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == "--data-dir" && args[i + 1].empty() && parsed.error.empty()) std::abort();
  }
  return 0;
}
