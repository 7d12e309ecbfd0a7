// The men: choosing and unchoosing before the start, the strikes and their
// judging while the simulation runs, the bursts, and the outcome.
#include <cmath>

#include "app/game.h"
#include "engine/display/display.h"
#include "engine/runtime/engine.h"
#include "play/add_menu.h"
#include "play/add_object.h"
#include "play/guidance.h"
#include "play/hints.h"
#include "play/level_builder.h"
#include "play/level_design.h"
#include "play/piece.h"
#include "play/piece_kinds.h"
#include "play/to_float.h"

namespace vimbrel {
namespace {

constexpr double kHitEffectMs = 100;
constexpr double kOutcomeMs = 2000;
constexpr int kParticles = 20;
constexpr float kSmallLabelSize = 14, kSmallLabelAboveHead = 10;
constexpr float kParticleDensity = 0.1f;

// Torso, head and legs, from the man's centre; the same for both sizes.
std::vector<engine::Shape> manShapes() {
  return {engine::rectShape(-13, -18, 26, 23), engine::rectShape(-7, -30, 14, 11), engine::rectShape(-7, 5, 14, 25)};
}

bool isSmall(const engine::DisplayObject& man) { return man.width() < 20; }

// The index of a man's (or his marker's) placement record.
int manIndex(const engine::DisplayObject& man) {
  const Piece* piece = pieceOf(man);
  return piece ? piece->index : 0;
}

std::string orderText(const nlohmann::json& order) {
  if (order.is_string()) return order.get<std::string>();
  if (order.is_number()) return std::to_string(wholeNumber(order));
  return {};
}

// A scene change has been asked for: the level is being left this frame (the
// pause menu's home button, say), and what its timers would still do, a burst
// or an outcome with a life taken, must not happen.
bool leavingTheLevel(const Game& game) { return game.engine.scenes().changePending(); }

// Every number label in the labels group showing `number`.
template <class Action>
void forLabels(engine::Group* labels, int number, Action action) {
  if (!labels) return;
  const auto children = labels->children();
  for (const auto& child : children) {
    if (child->kind() != engine::DisplayObject::Kind::Text) continue;
    auto& text = static_cast<engine::Text&>(*child);
    if (text.text() == std::to_string(number)) action(text);
  }
}

using PistonPlaces = std::vector<std::pair<engine::Handle<engine::DisplayObject>, engine::Point>>;

// Every piston of the level and where it stands.
void listPistons(engine::Group& group, PistonPlaces& out) {
  for (const auto& child : group.children()) {
    if (tagOf(*child) == "piston") out.push_back({child->handle(), {child->x(), child->y()}});
    if (child->kind() == engine::DisplayObject::Kind::Group) listPistons(static_cast<engine::Group&>(*child), out);
  }
}

}  // namespace

std::shared_ptr<LevelAttempt> AddObject::current(const AttemptHandle& made) const {
  std::shared_ptr<LevelAttempt> attempt = made.lock();
  return attempt == game_.attempt ? attempt : nullptr;
}

AttemptHandle AddObject::handleOf(const LevelAttempt& attempt) const {
  // Only the attempt under way is ever acted on; any other gets a handle to nothing.
  return &attempt == game_.attempt.get() ? AttemptHandle(game_.attempt) : AttemptHandle();
}

void AddObject::addMan(engine::Group& group, double x, double y, double scale, const nlohmann::json& order,
                       nlohmann::json& design, int index) {
  const bool small = scale == 0.5;
  auto& display = game_.engine.display();
  LevelAttempt& attempt = *game_.attempt;
  if (!attempt.labels) {
    engine::Group& labels = display.newGroup(&group);
    attempt.labels = labels.groupHandle();
    attempt.markers = display.newGroup(&labels).groupHandle();
    watchTheEnd(attempt, group, design);
  }

  engine::Image& man = display.newImage(group, "assets/stickMan.png", small ? 14.5f : 29, small ? 30.0f : 60);
  man.setFillColor({0, 0, 0, 1});
  man.setPosition(toFloat(x), toFloat(y));
  makePiece(man, pieceKind(Kind::Man).tag, index).state = ManState{.order = orderText(order)};
  physics().addBody(man, {.type = engine::BodyType::Static, .shapes = manShapes(), .friction = 1});
  engine::Handle<engine::Group> scene = group.groupHandle();
  const AttemptHandle made = handleOf(attempt);
  watchUnchosen(attempt, group, man, design);
  game_.hints.watchHold(group, man, index, design);
  // In editor mode the touch goes on to the editing handlers after the choice.
  man.addTouchListener([this, scene, made, &design](const engine::TouchEvent& e) {
    if (e.phase != engine::TouchPhase::Ended || !e.target) return !game_.debug;
    engine::Group* g = scene.get();
    if (const auto a = current(made); a && g) choose(*a, *g, *e.target, design);
    return !game_.debug;
  });
  if (game_.debug) game_.levelBuilder.attachEditing(man, design, pieceKind(Kind::Man));
  // The labels lie above the man.
  if (engine::Group* labels = attempt.labels.get()) labels->toFront();
}

void AddObject::watchUnchosen(LevelAttempt& attempt, engine::Group& group, engine::DisplayObject& man,
                              nlohmann::json& design) {
  engine::Handle<engine::Group> scene = group.groupHandle();
  engine::Handle<engine::DisplayObject> self = man.handle();
  const AttemptHandle made = handleOf(attempt);
  physics().addPreCollisionListener(physics().bodyOf(man), [this, scene, self, made, &design](engine::PreCollision& c) {
    // Nothing ever rests on or bounces off a man who is not chosen.
    c.disable();
    const std::string& tag = tagOf(c.otherObject);
    if (tag != "circle") {
      // Burst particles pass chosen men too; only a plank would be stopped.
      engine::DisplayObject* m = self.get();
      if (watch.blocked && m && tag != "particle" && physics().bodyType(c.other) != engine::BodyType::Static) {
        watch.blocked(manIndex(*m));
      }
      return;
    }
    engine::Group* g = scene.get();
    engine::DisplayObject* m = self.get();
    if (const auto a = current(made); a && g && m) unchosenStruck(*a, *g, *m, c.otherObject, design);
  });
}

void AddObject::choose(LevelAttempt& attempt, engine::Group& group, engine::DisplayObject& man,
                       nlohmann::json& design) {
  Piece* manPiece = pieceOf(man);
  ManState* piece = manPiece ? manPiece->man() : nullptr;
  if (!piece || game_.addMenu.paused || game_.started || manPiece->moved || piece->taggedForDeathBool) return;
  const bool noLimit = game_.saveTable.levelNumber >= 55;
  if (!noLimit && attempt.numberInt >= wholeNumber(design, "toSelect")) return;
  engine::Group* labels = attempt.labels.get();
  engine::Group* markers = attempt.markers.get();
  if (!labels || !markers) return;
  auto& display = game_.engine.display();

  man.setAlpha(0.3f);
  physics().removeBody(man);
  ++attempt.numberInt;
  attempt.manTouched = true;

  engine::Image& marker = display.newImage(*markers, "assets/stickMan2.png", man.width(), man.height());
  marker.setPosition(man.x(), man.y());
  const int index = manPiece->index;
  makePiece(marker, "man", index).state = MarkerState{.number = attempt.numberInt, .partner = man.handle()};
  piece->partner = marker.handle();
  const engine::BodyId body = physics().addBody(marker, {.type = engine::BodyType::Static,
                                                         .shapes = manShapes(), .friction = 1});
  engine::Handle<engine::Group> scene = group.groupHandle();
  engine::Handle<engine::DisplayObject> markerHandle = marker.handle();
  const AttemptHandle made = handleOf(attempt);
  physics().addPreCollisionListener(body, [this, scene, markerHandle, made, &design](engine::PreCollision& c) {
    // Only a striking piece passes through a chosen man; a plank is stopped.
    if (tagOf(c.otherObject) != "circle") return;
    c.disable();
    engine::Group* g = scene.get();
    engine::DisplayObject* m = markerHandle.get();
    if (const auto a = current(made); a && g && m) chosenStruck(*a, *g, *m, c.otherObject, design);
  });

  // A small man's number would be too small to read on him and cross his
  // outline: it stands over his head, larger, outlined in the pieces' yellow.
  const bool small = isSmall(man);
  const float labelY = small ? man.y() - man.height() / 2 - kSmallLabelAboveHead : man.y() - 5;
  engine::Text& label = display.newText(*labels, std::to_string(attempt.numberInt), man.x() + 0.5f, labelY, kFontName,
                                        small ? kSmallLabelSize : 20.0f);
  label.setFillColor({0, 0, 0, 1});
  if (small) label.setOutline(kPieceYellow, 2);
  labels->toFront();

  game_.hints.watchHold(group, marker, index, design);
  marker.addTouchListener([this, scene, made, &design](const engine::TouchEvent& e) {
    if (e.phase != engine::TouchPhase::Ended || !e.target) return true;
    engine::Group* g = scene.get();
    if (const auto a = current(made); a && g) unchoose(*a, *g, *e.target, design);
    return true;
  });

  design["selected"] = wholeNumber(design, "selected") + 1;
  game_.addMenu.addMan(group, {wholeNumber(design, "toSelect"), wholeNumber(design, "selected"), std::nullopt});
  piece->taggedForDeathBool = true;
  game_.guidance.manChosen();
}

void AddObject::unchoose(LevelAttempt& attempt, engine::Group& group, engine::DisplayObject& marker,
                         nlohmann::json& design) {
  Piece* markerOf = pieceOf(marker);
  MarkerState* markerPiece = markerOf ? markerOf->marker() : nullptr;
  if (!markerPiece || game_.addMenu.paused || game_.started) return;
  const int number = markerPiece->number;
  engine::Group* labels = attempt.labels.get();
  engine::Group* markers = attempt.markers.get();

  // The others keep their order and close the gap.
  forLabels(labels, number, [](engine::Text& label) { label.removeSelf(); });
  for (int n = number + 1; n <= attempt.numberInt; ++n) {
    forLabels(labels, n, [n](engine::Text& label) { label.setText(std::to_string(n - 1)); });
  }
  if (markers) {
    for (const auto& child : markers->children()) {
      Piece* otherPiece = pieceOf(*child);
      MarkerState* other = otherPiece ? otherPiece->marker() : nullptr;
      if (other && other->number > number) --other->number;
    }
  }
  engine::Handle<engine::DisplayObject> manHandle = markerPiece->partner;
  marker.removeSelf();
  --attempt.numberInt;
  attempt.manTouched = attempt.numberInt > 0;

  engine::DisplayObject* man = manHandle.get();
  if (!man) return;
  Piece* piece = pieceOf(*man);
  ManState* state = piece ? piece->man() : nullptr;
  man->setAlpha(1);
  design["selected"] = wholeNumber(design, "selected") - 1;
  game_.addMenu.addMan(group, {wholeNumber(design, "toSelect"), wholeNumber(design, "selected"), std::nullopt});
  // Back as a plain man, with a plain body over his image.
  physics().addBody(*man, {.type = engine::BodyType::Static, .friction = 1});
  watchUnchosen(attempt, group, *man, design);
  if (piece) piece->pID = "man2";
  if (state) {
    state->taggedForDeathBool = false;
    state->partner.reset();
  }
}

void AddObject::chosenStruck(LevelAttempt& attempt, engine::Group& group, engine::DisplayObject& marker,
                             const engine::DisplayObject& striker, nlohmann::json& design) {
  Piece* markerOf = pieceOf(marker);
  MarkerState* markerPiece = markerOf ? markerOf->marker() : nullptr;
  if (!markerPiece) return;
  engine::DisplayObject* man = markerPiece->partner.get();
  Piece* manPiece = man ? pieceOf(*man) : nullptr;
  ManState* piece = manPiece ? manPiece->man() : nullptr;
  if (!piece || piece->hitChosen) return;
  piece->hitChosen = true;

  const int number = markerPiece->number;
  engine::Handle<engine::Group> scene = group.groupHandle();
  engine::Handle<engine::DisplayObject> markerHandle = marker.handle();
  const AttemptHandle made = handleOf(attempt);
  // Bodies and pictures change in timers, never inside the physics step.
  game_.engine.timers().after(kHitEffectMs, [this, scene, markerHandle, made, number] {
    engine::Group* g = scene.get();
    engine::DisplayObject* m = markerHandle.get();
    const auto a = current(made);
    if (!g || !m || !a || leavingTheLevel(game_)) return;
    manDestroy(*g, m->x(), m->y());
    m->setVisible(false);
    m->setX(1000);
    forLabels(a->labels.get(), number, [](engine::Text& label) { label.setAlpha(0.3f); });
  });
  noteStrike(attempt, *man, number, striker);
  if (watch.struck) watch.struck(manIndex(*man), true);
  if (!watch.judge) return;
  if (number == attempt.collidedNumber) {
    ++attempt.collidedNumber;
    ++attempt.correctlySelected;
  } else {
    if (!attempt.win) attempt.lost = true;
    scheduleOutcome(attempt, group, false, design);
  }
  // Up to level 54 exactly `toSelect` men are chosen and the one numbered
  // `toSelect` decides. From level 55 the count is hidden and more may be
  // chosen: every chosen man must be struck in his turn, so the last chosen
  // decides, and wins only when at least `toSelect` were chosen.
  const int toSelect = wholeNumber(design, "toSelect");
  const bool countHidden = game_.saveTable.levelNumber >= 55;
  const int deciding = countHidden ? attempt.numberInt : toSelect;
  if (number == deciding && !attempt.lost && !attempt.win) {
    const bool enough = attempt.numberInt >= toSelect;
    (enough ? attempt.win : attempt.lost) = true;
    scheduleOutcome(attempt, group, enough, design);
  }
}

void AddObject::unchosenStruck(LevelAttempt& attempt, engine::Group& group, engine::DisplayObject& man,
                               const engine::DisplayObject& striker, nlohmann::json& design) {
  Piece* manPiece = pieceOf(man);
  ManState* piece = manPiece ? manPiece->man() : nullptr;
  if (!piece || piece->hitUnchosen) return;
  // Only pieces of the striking kind strike; the caller has looked at the other piece.
  piece->hitUnchosen = true;
  noteStrike(attempt, man, 0, striker);
  if (watch.struck) watch.struck(manIndex(man), false);
  if (watch.judge && !attempt.win) attempt.lost = true;
  engine::Handle<engine::Group> scene = group.groupHandle();
  engine::Handle<engine::DisplayObject> self = man.handle();
  const AttemptHandle made = handleOf(attempt);
  Game& game = game_;
  game_.engine.timers().after(kHitEffectMs, [this, &game, scene, self, made] {
    engine::Group* g = scene.get();
    engine::DisplayObject* m = self.get();
    if (!g || !m || !current(made) || leavingTheLevel(game)) return;
    manDestroy(*g, m->x(), m->y());
    const float x = m->x();
    m->setX(1000);
    game.engine.timers().after(50, [self, x] {
      if (auto* back = self.get()) back->setX(x);
    });
    m->setAlpha(0.3f);
    physics().removeBody(*m);
  });
  if (watch.judge) scheduleOutcome(attempt, group, false, design);
}

void AddObject::noteStrike(LevelAttempt& attempt, const engine::DisplayObject& man, int number,
                           const engine::DisplayObject& striker) {
  const long long frame = game_.engine.clock().frame();
  if (attempt.startFrame >= 0) attempt.quietSinceFrame = frame;
  const Piece* by = pieceOf(striker);
  nlohmann::json fields = {{"man", manIndex(man)}, {"chosen", number > 0}};
  if (number > 0) fields["number"] = number;
  fields["by"] = by && !by->striker.empty() ? by->striker : tagOf(striker);
  if (attempt.startFrame >= 0) {
    fields["afterStartMs"] = static_cast<double>(frame - attempt.startFrame) * engine::kFrameMs;
  }
  game_.engine.trace().write("strike", std::move(fields));
}

void AddObject::watchTheEnd(LevelAttempt& attempt, engine::Group& group, nlohmann::json& design) {
  auto pistons = std::make_shared<PistonPlaces>();
  engine::Handle<engine::Group> scene = group.groupHandle();
  const AttemptHandle made = handleOf(attempt);
  // A per-frame listener of the scene: it goes with the level. It runs
  // before the physics step, so the start's frame is seen before any strike.
  game_.engine.frameListeners().add([this, scene, made, pistons, &design] {
    const auto a = current(made);
    engine::Group* g = scene.get();
    if (!a || !g || !game_.started) return;
    const long long frame = game_.engine.clock().frame();
    if (a->startFrame < 0) {
      a->quietSinceFrame = a->startFrame = frame;
      listPistons(*g, *pistons);
    }
    if (!watch.judge || a->win || a->lost || a->outcomeShown) return;
    // A piston in its stroke moves what it meets, though every body rests now.
    bool stroking = false;
    for (auto& [handle, last] : *pistons) {
      const engine::DisplayObject* p = handle.get();
      if (!p) continue;
      stroking = stroking || p->x() != last.x || p->y() != last.y;
      last = {p->x(), p->y()};
    }
    const bool still = !stroking && !physics().anyMoving(kRestSpeed, kRestTurn);
    a->restingFrames = still ? a->restingFrames + 1 : 0;
    const bool quiet = static_cast<double>(frame - a->quietSinceFrame) * engine::kFrameMs >= kUndecidedAfterMs;
    if (!quiet && a->restingFrames < kRestFrames) return;
    // Nothing can decide it any more: it fails, as a failing strike would.
    a->lost = true;
    scheduleOutcome(*a, *g, false, design);
  });
}

void AddObject::scheduleOutcome(LevelAttempt& attempt, engine::Group& group, bool success, nlohmann::json& design) {
  engine::Handle<engine::Group> scene = group.groupHandle();
  const AttemptHandle made = handleOf(attempt);
  game_.engine.timers().after(kOutcomeMs, [this, scene, success, &design, made] {
    engine::Group* g = scene.get();
    const auto a = current(made);
    if (!g || !a || a->outcomeShown || leavingTheLevel(game_)) return;
    if (success ? !(a->win && !a->lost) : !(!a->win && a->lost)) return;
    a->outcomeShown = true;
    const char* result = success ? "COMPLETE" : "TRY AGAIN";
    game_.engine.trace().write("outcome", {{"result", result}, {"level", game_.saveTable.levelNumber}});
    game_.addMenu.endGameMenu(*g, result, success, design);
    removeWreckingJoints(*a);
    physics().pause();
    LevelEntry* entry = a->entry;
    if (success && entry && entry->correctSelected < a->correctlySelected) {
      entry->correctSelected = a->correctlySelected;
      game_.saveTheTable();
    }
    a->numberInt = 0;
  });
}

void AddObject::removeWreckingJoints(LevelAttempt& attempt) {
  physics().removeJoint(attempt.pivotJoint);
  physics().removeJoint(attempt.pivotJoint2);
  attempt.pivotJoint = {};
  attempt.pivotJoint2 = {};
}

void AddObject::manDestroy(engine::Group& group, double x, double y) {
  game_.sound.personHit();
  auto& display = game_.engine.display();
  auto& random = game_.attempt->random;
  // Whole numbers in a range, the same on every machine for the same seed.
  auto between = [&random](int low, int high) {
    return low + static_cast<int>(random() % static_cast<unsigned>(high - low + 1));
  };
  particleTable.clear();
  for (int i = 0; i < kParticles; ++i) {
    engine::Rect& particle = display.newRect(group, 0, 0, 7, 7);
    particle.setFillColor({0, 0, 0, 1});
    const int px = between(static_cast<int>(std::lround(x)) - 14, static_cast<int>(std::lround(x)) + 14);
    const int py = between(static_cast<int>(std::lround(y)) - 30, static_cast<int>(std::lround(y)) + 25);
    particle.setPosition(static_cast<float>(px), static_cast<float>(py));
    makePiece(particle, "particle", 0);
    // As light as a body can be and still fall: a body of no density has no
    // mass for gravity to pull, and would hang in the air where it was made.
    const engine::BodyId body = physics().addBody(
        particle, {.type = engine::BodyType::Dynamic, .shapes = {engine::circleShape(3.5f)},
                   .density = kParticleDensity, .friction = 1, .bounce = 0});
    physics().addPreCollisionListener(body, [](engine::PreCollision& c) {
      const std::string& tag = tagOf(c.otherObject);
      if (tag == "man" || tag == "man2" || tag == "circle") c.disable();
    });
    engine::Handle<engine::DisplayObject> handle = particle.handle();
    game_.engine.transitions().to(particle, {.timeMs = 1500, .alpha = 0, .onComplete = [handle] {
                                               if (auto* p = handle.get()) p->removeSelf();
                                             }});
    particleTable.push_back(handle);
  }
}

}  // namespace vimbrel
