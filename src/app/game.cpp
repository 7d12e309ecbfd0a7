#include "app/game.h"

#include "app/language.h"
#include "engine/alert/alert.h"
#include "engine/device/device.h"
#include "engine/display/display.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/scene_manager.h"
#include "engine/storage/preference_store.h"
#include "engine/time/clock.h"
#include "engine/time/frame_listeners.h"

namespace vimbrel {
namespace {
// A save that waits for the store this long (game time) is told to the player.
constexpr double kTellWaitingSaveAfterMs = 3000;
}  // namespace

engine::Theme gameTheme() {
  return {.title = "Vimbrel", .font = kFontName, .ink = kBlack, .panel = kPieceYellow};
}

void Game::chooseLanguage() {
  std::string diagnostic;
  const auto setting = readLanguageSetting(engine.folders().documents, &diagnostic);
  if (!diagnostic.empty()) engine.trace().error(diagnostic);
  const std::string code = pickLanguage(engine.options().language, setting, engine::preferredLocales());
  useLanguage(engine.folders().resource("languages"), code, &diagnostic);
  if (!diagnostic.empty()) engine.trace().error(diagnostic);
  // Which language the texts are in, as asked and as used after any fallback.
  engine.trace().write("language", {{"asked", code}, {"code", currentLanguage()}});
}

void Game::switchLanguage(const std::string& code) {
  std::string diagnostic;
  useLanguage(engine.folders().resource("languages"), code, &diagnostic);
  if (!diagnostic.empty()) engine.trace().error(diagnostic);
  if (!writeLanguageSetting(engine.folders().documents, code, &diagnostic))
    engine.trace().error("cannot keep the language setting: " + diagnostic);
}

void Game::programEntry() {
  // Before anything is shown: every text the player sees is in his language.
  chooseLanguage();
  // The status bar is a phone's; there is none to hide here.
  GCLoggedIn = false;
  backShown = true;
  debug = engine.options().debug;
  started = false;
  engine.display().setBackgroundColor(kSceneBackground);
  saveTable = ensureSaveTable(engine.preferences(), engine.trace());
  // A player who switched sound off hears nothing, from the first frame on.
  if (saveTable.sound.boolean) sound.muteAll();
  engine.frameListeners().add([this] { watchWaitingSaves(); }, engine::Lifetime::Run);
  engine.scenes().gotoScene("loading");
}

void Game::saveTheTable() {
  if (!saveSaveTable(engine.preferences(), saveTable, &savedTexts_)) tellNothingIsSaved();
}

void Game::tellNothingIsSaved() {
  // Once a run: every later save fails the same way, and the store has
  // already written each failure to the diagnostics.
  if (toldNothingIsSaved_) return;
  toldNothingIsSaved_ = true;
  engine.alerts().show(tr("Your progress is not saved"),
                       tr("The game cannot write to its data folder, so nothing of this session is kept."), {tr("OK")});
}

void Game::watchWaitingSaves() {
  // The engine retries what waits; the player hears of it once a run, and
  // only when another program holds the store for longer than a moment.
  if (!engine.preferences().waiting()) {
    savesWaitingSinceMs_.reset();
    return;
  }
  const double now = engine.clock().nowMs();
  if (!savesWaitingSinceMs_) savesWaitingSinceMs_ = now;
  if (toldSavesWait_ || now - *savesWaitingSinceMs_ < kTellWaitingSaveAfterMs) return;
  toldSavesWait_ = true;
  engine.alerts().show(tr("Your progress is not saved yet"),
                       tr("Another program is using the game's data. Your progress is kept and saved "
                          "as soon as the data is free."),
                       {tr("OK")});
}

bool Game::reloadTheTable() {
  auto stored = loadSaveTable(engine.preferences(), engine.trace(), &savedTexts_);
  if (!stored) return false;
  saveTable = std::move(*stored);
  return true;
}

}  // namespace vimbrel
