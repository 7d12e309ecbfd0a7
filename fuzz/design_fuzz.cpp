// The design file as a level reads it and level 1 built from it, without
// playing and without the level scene's progress bookkeeping (which the
// play target goes through): no crash, no hang, every object at a finite
// place, and every piece the build draws has its body.
#include <cstdint>
#include <cstdlib>

#include "level_run.h"
#include "play/piece.h"

namespace {

// A piece of the build with no body is a picture the others pass through.
bool everyPieceHasABody(engine::Physics& physics, const engine::DisplayObject& object) {
  if (object.kind() == engine::DisplayObject::Kind::Group) {
    for (const auto& child : static_cast<const engine::Group&>(object).children()) {
      if (!everyPieceHasABody(physics, *child)) return false;
    }
    return true;
  }
  return !vimbrel::pieceOf(object) || physics.bodyOf(object).slot != 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_level::Run& run = fuzz_level::run("vimbrel-design-fuzz");
  run.writeDesign(data, size);
  engine::Group* level = run.buildLevelOne();
  if (!level) return 0;
  if (!fuzz_level::everyPlaceFinite(*level)) std::abort();
  if (!everyPieceHasABody(run.engine().physics(), *level)) std::abort();
  run.removeLevel(*level);
  return 0;
}
