// `checkAcheivements`: every earned achievement reported to Game Center, in
// the report order (which is not the order of the progress record).
#include <array>
#include <string_view>
#include <utility>

#include "app/game.h"
#include "engine/runtime/engine.h"
#include "engine/services/services.h"
#include "services/ultimate_interactions.h"

namespace vimbrel {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kReportOrder = {{
    {"tutorial", "com.qorta.vimbrel.tutorial"},
    {"gainLives", "com.qorta.vimbrel.gainlives"},
    {"share", "com.qorta.vimbrel.facebookshare"},
    {"watchAd", "com.qorta.vimbrel.watchad"},
    {"level1", "com.qorta.vimbrel.level1"},
    {"level12", "com.qorta.vimbrel.level12"},
    {"level18", "com.qorta.vimbrel.level18"},
    {"level55", "com.qorta.vimbrel.level55"},
    {"level65", "com.qorta.vimbrel.level65"},
    {"level71", "com.qorta.vimbrel.level71"},
    {"stage1", "com.qorta.vimbrel.stage1"},
    {"stage2", "com.qorta.vimbrel.stage2"},
    {"stage3", "com.qorta.vimbrel.stage3"},
    {"stage4", "com.qorta.vimbrel.stage4"},
}};

}  // namespace

void UltimateInteractions::checkAcheivements() {
  const engine::Device& device = game_.engine.device();
  if (!device.isApple() || !(game_.GCLoggedIn || device.isSimulator())) return;
  engine::GameCenter& gameCenter = game_.engine.services().gameCenter();
  // Nothing is remembered of earlier reports: every check reports every flag.
  for (const auto& [flag, identifier] : kReportOrder) {
    if (game_.saveTable.achievement(flag))
      gameCenter.unlockAchievement(std::string(identifier), 100, true);
  }
}

}  // namespace vimbrel
