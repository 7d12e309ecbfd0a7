// Level 1 built from the design file as a level builds it, and 120 frames
// of play: no crash, no hang, and every object stays at a finite place.
#include <cstdint>
#include <cstdlib>

#include "level_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_level::Run& run = fuzz_level::run("vimbrel-play-fuzz");
  run.writeDesign(data, size);
  engine::Group* level = run.buildLevelOne();
  if (!level) return 0;
  // As a press of the start button does, without its sound: the pieces move.
  run.engine().transitions().resumeAll();
  run.engine().physics().start();
  run.game().started = true;
  for (int frame = 0; frame < 120; ++frame) run.engine().runFrame();
  if (!fuzz_level::everyPlaceFinite(run.engine().display().stage())) std::abort();
  run.removeLevel(*level);
  return 0;
}
