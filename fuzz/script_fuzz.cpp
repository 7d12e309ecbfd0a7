// The script parser with the game's verbs: any text is accepted or refused
// with a message of bounded length, never a crash; an accepted script runs.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/runtime/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static engine::Script* script = [] {
    auto* s = new engine::Script();
    auto ignore = [](const std::vector<std::string>&) {};
    for (const char* verb : {"down", "move", "up", "tap"}) s->addVerb(verb, 2, ignore, true);
    s->addVerb("alert", 1, ignore, true);
    s->addVerb("screenshot", 1, ignore);
    s->addVerb("quit", 0, ignore);
    s->addVerb("purchase", -1, ignore);
    s->addVerb("push", -1, ignore);
    s->addVerb("video", 1, ignore);
    s->addVerb("gamecenter", 2, ignore);
    s->addVerb("facebook", 2, ignore);
    return s;
  }();
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  if (script->parse(text, "fuzz", &error)) {
    script->runDue(1e300);
  } else if (error.empty() || error.size() > 2000) {
    std::abort();  // a refusal always says why, in a message of bounded length
  }
  return 0;
}
