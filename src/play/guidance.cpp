#include "play/guidance.h"

#include "app/game.h"
#include "app/language.h"
#include "engine/display/display.h"
#include "engine/runtime/engine.h"
#include "play/piece.h"

namespace vimbrel {
namespace {

// The line lies in the strip under the floor (the floor's black band ends at
// y 342.5, the frame's line starts at 357), where no piece ever lies: at the
// top of the field it covered the balls of the first levels. Nothing lies
// beneath it there, so it needs no band of its own.
constexpr float kLineY = 350, kLineSize = 12;
// A longer line is drawn smaller, so that it stays inside the walls.
constexpr float kLineMaxWidth = 404;
constexpr double kFadeMs = 300;
constexpr double kNudgeLineMs = 1800;
// The ring that goes out from a man: from a little larger than him to twice that.
constexpr float kRingStart = 1.3f, kRingEnd = 2.2f;
constexpr double kRingMs = 700;

// Each line says what the picture cannot show, on the level where it first
// decides the answer; a few come back, in the same words, where the rule
// decides a later level again.
struct TaughtLine {
  int level;
  const char* line;
};
constexpr const char* kFirstLine = N_("Touch the man the ball will hit, then press start");
constexpr const char* kSeeSawTips = N_("A ball resting on a see-saw tips it at once");
constexpr const char* kChevrons = N_("A piston's chevrons tell how far it pushes");
constexpr const char* kSweep = N_("A blast sweeps round clockwise, starting at the right");
constexpr const char* kSpillSlows = N_("A spill lets a ball through but slows it");
constexpr TaughtLine kTaughtLines[] = {
    {1, kFirstLine},
    {2, kFirstLine},
    {3, kFirstLine},
    {7, N_("Touch the men in the order they will be hit")},
    {21, kSeeSawTips},
    {22, kSeeSawTips},
    {23, N_("A spill lets balls fall through")},
    {25, kSpillSlows},
    {27, N_("A small ball falls more slowly than a big one")},
    {33, N_("A ring weighs less than a ball of its size")},
    {37, kChevrons},
    {38, N_("A barrel blows up when it lands after a long fall")},
    {40, N_("Shelves and blocks stop a blast")},
    {43, kSweep},
    {45, N_("A spill lets barrels through, as it does balls")},
    {55, N_("Touch all the men who will be hit, in order")},
    {57, kSweep},
    {61, kChevrons},
    {64, kSeeSawTips},
    {65, kSpillSlows},
};

void fadeAndRemove(Game& game, engine::DisplayObject& object, double delayMs) {
  engine::Handle<engine::DisplayObject> handle = object.handle();
  game.engine.transitions().to(object, {.timeMs = kFadeMs, .delayMs = delayMs, .alpha = 0.0f,
                                        .onComplete = [handle] {
                                          if (auto* o = handle.get()) o->removeSelf();
                                        }});
}

}  // namespace

std::string Guidance::lineFor(int level) {
  for (const TaughtLine& taught : kTaughtLines) {
    if (taught.level == level) return tr(taught.line);
  }
  return {};
}

engine::Text& Guidance::addLine(engine::Group& scene, const std::string& text) {
  auto& display = game_.engine.display();
  // The line's group has its origin at its middle, so that it swells in place.
  engine::Group& band = display.newGroup(&scene);
  band.setPosition(240, kLineY);
  engine::Text& words = display.newText(band, text, 0, 0, kFontName, kLineSize);
  words.setFillColor(kBlack);
  words.setMaxWidth(kLineMaxWidth);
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
    const ManState* man = piece ? piece->man() : nullptr;
    if (!man || piece->pID != "man2" || man->taggedForDeathBool || !child->isVisible()) continue;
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
