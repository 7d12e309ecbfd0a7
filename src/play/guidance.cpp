#include "play/guidance.h"

#include "app/game.h"
#include "app/language.h"
#include "engine/display/display.h"
#include "engine/runtime/engine.h"
#include "play/piece.h"

namespace vimbrel {
namespace {

// The line lies just under the ceiling of the play area (y 77.5), above
// every piece, on a pale band that keeps it readable over them.
constexpr float kLineY = 94, kLineSize = 15, kBandHeight = 24, kBandPadding = 16;
// A longer line is drawn smaller: its band, swollen to 1.12 by a nudge, stays on the screen.
constexpr float kLineMaxWidth = 404;
constexpr double kFadeMs = 300;
constexpr double kNudgeLineMs = 1800;
// The ring that goes out from a man: from a little larger than him to twice that.
constexpr float kRingStart = 1.3f, kRingEnd = 2.2f;
constexpr double kRingMs = 700;

constexpr int kFirstLevelsTaught = 3;
constexpr int kFirstLevelOfTwoMen = 7;

void fadeAndRemove(Game& game, engine::DisplayObject& object, double delayMs) {
  engine::Handle<engine::DisplayObject> handle = object.handle();
  game.engine.transitions().to(object, {.timeMs = kFadeMs, .delayMs = delayMs, .alpha = 0.0f,
                                        .onComplete = [handle] {
                                          if (auto* o = handle.get()) o->removeSelf();
                                        }});
}

}  // namespace

std::string Guidance::lineFor(int level) {
  if (level >= 1 && level <= kFirstLevelsTaught) return tr("Touch the man the ball will hit, then press start");
  if (level == kFirstLevelOfTwoMen) return tr("Touch the men in the order they will be hit");
  return {};
}

engine::Text& Guidance::addLine(engine::Group& scene, const std::string& text) {
  auto& display = game_.engine.display();
  // The band's own origin is its middle, so that it swells in place.
  engine::Group& band = display.newGroup(&scene);
  band.setPosition(240, kLineY);
  engine::Text& words = display.newText(band, text, 0, 0, kFontName, kLineSize);
  words.setFillColor(kBlack);
  words.setMaxWidth(kLineMaxWidth);
  engine::Rect& back = display.newRect(band, 0, 0, words.width() * words.xScale() + kBandPadding, kBandHeight);
  back.setFillColor(kPieceYellow);
  back.setStroke(kBlack, 2);
  words.toFront();
  band.toFront();
  return words;
}

void Guidance::addGuidance(engine::Group& scene, int level) {
  line.reset();
  const std::string text = lineFor(level);
  if (text.empty()) return;
  line = addLine(scene, text).textHandle();
}

void Guidance::manChosen() {
  engine::Text* words = line.get();
  line.reset();
  if (words && words->parent()) fadeAndRemove(game_, *words->parent(), 0);
}

void Guidance::nudge(engine::Group& scene) {
  game_.sound.nudge();
  auto& display = game_.engine.display();
  // A copy of the list: the rings are added to the same group.
  const auto children = scene.children();
  for (const auto& child : children) {
    const Piece* piece = pieceOf(*child);
    if (!piece || piece->pID != "man2" || piece->taggedForDeathBool || !child->isVisible()) continue;
    const float size = child->height() * kRingStart;
    engine::Image& ring = display.newImage(scene, "assets/nudgeRing.png", size, size);
    ring.setPosition(child->x(), child->y());
    const float grow = kRingEnd / kRingStart;
    engine::Handle<engine::DisplayObject> handle = ring.handle();
    game_.engine.transitions().to(ring, {.timeMs = kRingMs, .easing = engine::Easing::OutSine, .alpha = 0.0f,
                                         .xScale = grow, .yScale = grow, .onComplete = [handle] {
                                           if (auto* r = handle.get()) r->removeSelf();
                                         }});
  }
  // The teaching line, when the level has one, says it again; else a line of its own.
  if (engine::Text* words = line.get(); words && words->parent()) {
    engine::DisplayObject& band = *words->parent();
    band.setScale(1.12f, 1.12f);
    game_.engine.transitions().to(band, {.timeMs = kRingMs, .easing = engine::Easing::OutSine, .xScale = 1.0f,
                                         .yScale = 1.0f});
    return;
  }
  engine::Text& words = addLine(scene, tr("Touch a man first, then press start"));
  if (words.parent()) fadeAndRemove(game_, *words.parent(), kNudgeLineMs);
}

}  // namespace vimbrel
