#include "screens/settings.h"

#include <algorithm>
#include <string>

#include "app/game.h"
#include "app/language.h"
#include "app/screen_buttons.h"
#include "app/screen_parts.h"
#include "engine/runtime/engine.h"
#include "screens/side_menu.h"
#include "services/ultimate_interactions.h"

namespace vimbrel {
namespace {

// Every place of a row is measured from the screen's centre.
constexpr float kCentre = 240;
constexpr float kLabelEnd = kCentre - 15;
constexpr float kTrackX = kCentre + 50, kTrackWidth = 100, kTrackHeight = 25, kTrackBorder = 3;
constexpr float kKnobWidth = 40, kKnobHeight = 20;
constexpr float kKnobOnX = kCentre + 97 - kKnobWidth / 2, kKnobOffX = kCentre + 43 - kKnobWidth / 2;
constexpr float kOnTextX = kCentre + 20, kOffTextX = kCentre + 80;
constexpr double kSlideMs = 500;
constexpr float kSoundY = 150, kTipsY = 200, kAdsY = 250, kLanguageY = 300;
// Smaller than the switches' state texts, so that "Purchased" fits inside the track.
constexpr float kAdsTextSize = 17;

// What differs between the two switches.
struct SwitchKind {
  const char* label;
  Switch SaveTable::*flag;  // true means off
  bool isSound;
  const char* turnedOff;
  const char* turnedOn;
};
constexpr SwitchKind kSoundSwitch{N_("Sound:"), &SaveTable::sound, true, "Sounds Turned Off", "Sounds Turned On"};
constexpr SwitchKind kTipsSwitch{N_("Tips:"), &SaveTable::tips, false, "Tips Turned Off", "Tips Turned On"};

engine::Rect& addTrack(engine::Display& display, engine::Group& group, float y) {
  engine::Rect& track = display.newRect(group, kTrackX, y, kTrackWidth, kTrackHeight);
  track.setFillColor(kSceneBackground);
  track.setStroke({0, 0, 0, 1}, kTrackBorder);
  return track;
}

void addLabel(engine::Display& display, engine::Group& group, const char* text, float y) {
  engine::Text& label = blackText(display, group, tr(text) + " ", kLabelEnd, y, 25);
  label.setMaxWidth(kLabelEnd - 20);
  label.setAnchor(1, 0.5f);  // right-aligned: it ends at kLabelEnd
}

void showState(engine::Text& state, bool on) {
  // Centred where it stands, inside the part of the track that the knob leaves free.
  state.setMaxWidth(2 * std::min(kOnTextX - (kTrackX - kTrackWidth / 2 + kTrackBorder),
                                 kTrackX + kTrackWidth / 2 - kTrackBorder - kOffTextX));
  state.setText(on ? tr("On") : tr("Off"));
  state.setX(on ? kOnTextX : kOffTextX);
}

void addSwitch(Game& game, engine::Group& group, const SwitchKind& kind, float y) {
  auto& display = game.engine.display();
  addLabel(display, group, kind.label, y);
  engine::Rect& track = addTrack(display, group, y);
  const bool on = !(game.saveTable.*kind.flag).boolean;
  engine::Rect& knob = display.newRect(group, on ? kKnobOnX : kKnobOffX, y, kKnobWidth, kKnobHeight);
  knob.setFillColor({0, 0, 0, 1});
  engine::Text& state = blackText(display, group, "", 0, y, 20);
  showState(state, on);

  engine::Handle<engine::DisplayObject> knobHandle = knob.handle();
  engine::Handle<engine::Text> stateHandle = state.textHandle();
  onEnded(game, track, [&game, &kind, knobHandle, stateHandle] {
    engine::DisplayObject* k = knobHandle.get();
    if (!k) return;
    // The flag is read now and changed only when the slide ends, so a touch
    // during a slide starts the same slide again and its end repeats the steps.
    const bool turningOn = (game.saveTable.*kind.flag).boolean;
    engine::TransitionDef slide;
    slide.timeMs = kSlideMs;
    slide.easing = engine::Easing::OutSine;
    slide.x = turningOn ? kKnobOnX : kKnobOffX;
    slide.onComplete = [&game, &kind, stateHandle, turningOn] {
      (game.saveTable.*kind.flag).boolean = !turningOn;
      game.saveTheTable();
      if (kind.isSound && turningOn) game.sound.unmuteAll();
      if (kind.isSound && !turningOn) game.sound.muteAll();
      if (engine::Text* s = stateHandle.get()) showState(*s, turningOn);
      game.engine.analytics().logEvent(turningOn ? kind.turnedOn : kind.turnedOff);
    };
    game.engine.transitions().to(*k, std::move(slide));
  });
}

void addAdsRow(Game& game, engine::Group& group) {
  auto& display = game.engine.display();
  addLabel(display, group, N_("Ads:"), kAdsY);
  engine::Rect& track = addTrack(display, group, kAdsY);
  engine::Text& state = blackText(display, group, trc("ads", "Remove"), kTrackX, kAdsY, kAdsTextSize);
  state.setMaxWidth(kTrackWidth - 2 * kTrackBorder - 4);
  // `bool` of `ads` true means advertisements are on.
  if (!game.saveTable.ads.boolean) {
    state.setText(tr("Purchased"));
    return;
  }
  // Marked so that the removal, once it takes effect, writes "Purchased" here.
  UltimateInteractions::markCounter(state, CounterKind::AdsLabel);
  engine::Handle<engine::Text> counter = state.textHandle();
  onEnded(game, track, [&game, counter] { game.ultimateInteractions.addPurchase("com.qorta.vimbrel.removeads", counter); });
}

// The language in its own name; a touch moves on to the next one, which
// speaks at once: the screen is entered again in it.
void addLanguageRow(Game& game, engine::Group& group) {
  auto& display = game.engine.display();
  addLabel(display, group, N_("Language:"), kLanguageY);
  engine::Rect& track = addTrack(display, group, kLanguageY);
  engine::Text& name = blackText(display, group, languageName(currentLanguage()), kTrackX, kLanguageY, kAdsTextSize);
  name.setMaxWidth(kTrackWidth - 2 * kTrackBorder - 4);
  onEnded(game, track, [&game] {
    game.switchLanguage(nextLanguage(currentLanguage()));
    game.engine.scenes().gotoScene("settings");
  });
}

}  // namespace

SettingsScene::SettingsScene(Game& game) : game_(game) { game_.engine.analytics().logEvent("Accessed Settings"); }

engine::Group& SettingsScene::newScene() {
  auto& display = game_.engine.display();
  engine::Group& group = newTitledScreen(display, tr("SETTINGS"));
  addSwitch(game_, group, kSoundSwitch, kSoundY);
  addSwitch(game_, group, kTipsSwitch, kTipsY);
  addAdsRow(game_, group);
  addLanguageRow(game_, group);
  menuSideMenu(game_, group, "stageSelect");
  return group;
}

}  // namespace vimbrel
