/*
 * Shows a hint when a man is held under the finger. The listener set by watchHold starts two
 * timers, one for the filling bar and one that calls showHint, which reads the recorded answer,
 * spends a hint if this man has not cost one yet, and lets showTag write the result over the
 * field. hold_ and holdBar describe the one hold in progress, while hinted_ and shown last for a
 * level, so startLevel has to run before a new level's men are touched.
 */
#include "play/hints.h"

#include <algorithm>
#include <cmath>

#include "app/game.h"
#include "app/language.h"
#include "engine/display/display.h"
#include "engine/input/input.h"
#include "engine/runtime/engine.h"
#include "play/add_menu.h"
#include "play/piece.h"

namespace vimbrel {
namespace {

constexpr double kHoldMs = 1000;
// The bar that fills while a man is held shows only once the touch is
// longer than a tap, and fills in the rest of the hold.
constexpr double kHoldBarAfterMs = 150;
constexpr float kHoldBarWidth = 36, kHoldBarHeight = 8, kHoldBarAboveHead = 9, kHoldBarInset = 2;
// A finger that wanders farther than this from where it began is no hold.
constexpr float kHoldSlop = 10;
// The tag: yellow words on a dark band over the man's head, kept inside the field.
constexpr float kTagSize = 13, kTagHeight = 22, kTagPadding = 12, kTagAboveHead = 16;
// The gap between a man's side and a tag placed next to him.
constexpr float kTagBeside = 6;
// The inner faces of the walls: 17 + 1.5 on the left, 463 - 1.5 on the right, 76 + 1.5 at the top
// and 341 - 1.5 at the floor.
constexpr float kFieldLeft = 18.5f, kFieldRight = 461.5f, kFieldTop = 77.5f, kFieldBottom = 339.5f;

// Whether a tag of this width centred at x, y would lie over a man other than `man`.
bool coversAnotherMan(const engine::Group& scene, const engine::DisplayObject& man, float x, float y, float width) {
  for (const auto& child : scene.children()) {
    const Piece* piece = pieceOf(*child);
    if (child.get() == &man || !piece || piece->pID != "man2" || !child->isVisible()) continue;
    // Twice the distance between centres is compared with the sum of the sizes. A man 20 wide and
    // a tag 100 wide are apart from 60 units on, since 120 >= 120; touching edges do not count as
    // covering. Being apart on one axis is enough.
    const bool apartX = std::abs(child->x() - x) * 2 >= child->width() + width;
    const bool apartY = std::abs(child->y() - y) * 2 >= child->height() + kTagHeight;
    if (!apartX && !apartY) return true;
  }
  return false;
}

// A design without a manInt list counts as 0 men, which makes recordedForecast refuse every
// number.
int manCount(const nlohmann::json& design) {
  const auto it = design.find("manInt");
  return it != design.end() && it->is_array() ? static_cast<int>(it->size()) : 0;
}

}  // namespace

// Gives the whole forecast or nothing: one bad entry rejects the list. The numbers count men from
// 1. why must point to a string, which is written only on failure.
std::optional<std::vector<int>> recordedForecast(const nlohmann::json& design, std::string* why) {
  if (!design.is_object() || !design.contains("answer")) {
    *why = "the level has no recorded answer";
    return std::nullopt;
  }
  const nlohmann::json& answer = design["answer"];
  // The order of the tests matters: on a const JSON object the index operator may only be used
  // with a key that exists.
  if (!answer.is_object() || !answer.contains("forecast") || !answer["forecast"].is_array() ||
      answer["forecast"].empty()) {
    *why = "the recorded answer has no forecast list";
    return std::nullopt;
  }
  const int men = manCount(design);
  std::vector<int> forecast;
  for (const nlohmann::json& man : answer["forecast"]) {
    // Compared as long long before narrowing, since a value such as 4294967297 could turn into 1
    // as an int and pass for a real man.
    if (!man.is_number_integer() || man.get<long long>() < 1 || man.get<long long>() > men) {
      *why = "the recorded answer names a man the level does not have: " + man.dump();
      return std::nullopt;
    }
    const int index = man.get<int>();
    if (std::find(forecast.begin(), forecast.end(), index) != forecast.end()) {
      *why = "the recorded answer names man " + std::to_string(index) + " twice";
      return std::nullopt;
    }
    forecast.push_back(index);
  }
  return forecast;
}

// The hold goes first, so that its timers do not fire into the new level. Once hinted_ is empty
// the same man costs a hint again. Clearing shown drops only the handles; it does not take tags
// off the screen.
void Hints::startLevel() {
  cancelHold();
  hinted_.clear();
  shown.clear();
}

// Can be called with no hold in progress. The timers are cancelled before hold_ is dropped,
// because their ids are kept in it.
void Hints::cancelHold() {
  if (hold_) {
    game_.engine.timers().cancel(hold_->timer);
    game_.engine.timers().cancel(hold_->barTimer);
  }
  hold_.reset();
  if (engine::Group* bar = holdBar.get()) bar->removeSelf();
  holdBar.reset();
}

void Hints::showHoldBar(engine::Group& scene, const engine::DisplayObject& man) {
  auto& display = game_.engine.display();
  engine::Group& bar = display.newGroup(&scene);
  bar.setPosition(man.x(), man.y() - man.height() / 2 - kHoldBarAboveHead);
  engine::Rect& frame = display.newRect(bar, 0, 0, kHoldBarWidth, kHoldBarHeight);
  frame.setFillColor(kPieceYellow);
  frame.setStroke(kBlack, 2);
  frame.setCornerRadius(kHoldBarHeight / 2);
  // The fill grows from the left edge to the right as the hold goes on.
  const float fillWidth = kHoldBarWidth - 2 * kHoldBarInset;
  // The fill is 36 - 4 = 32 wide and starts at -16, so with its anchor on the left edge it ends at
  // +16 at full scale, 2 units inside the frame on either side.
  engine::Rect& fill = display.newRect(bar, -fillWidth / 2, 0, fillWidth, kHoldBarHeight - 2 * kHoldBarInset);
  fill.setAnchor(0, 0.5f);
  fill.setFillColor(kBlack);
  fill.setScale(0.02f, 1);
  // The bar appears at 150 ms and fills for 850, so it is full when the hold timer fires at 1000.
  game_.engine.transitions().to(fill, {.timeMs = kHoldMs - kHoldBarAfterMs, .xScale = 1.0f});
  bar.toFront();
  holdBar = bar.groupHandle();
}

// The listener keeps design by reference, so the record must outlive the man's listener and its
// timers. Scene and man are held by handle and looked up at each use, since either may be gone by
// then.
void Hints::watchHold(engine::Group& scene, engine::DisplayObject& object, int manIndex,
                      const nlohmann::json& design) {
  const engine::Handle<engine::Group> sceneHandle = scene.groupHandle();
  const engine::Handle<engine::DisplayObject> self = object.handle();
  object.addTouchListener([this, sceneHandle, self, manIndex, &design](const engine::TouchEvent& e) {
    engine::DisplayObject* o = self.get();
    if (!o) return false;
    switch (e.phase) {
      case engine::TouchPhase::Began: {
        // A second touch replaces the first, so there is one hold at a time.
        cancelHold();
        if (game_.started || game_.addMenu.paused || game_.debug) return false;
        // The rest of the touch comes here, so a finger that leaves the man is seen.
        game_.engine.input().setFocus(o, e.id);
        // The shared object also serves as the identity of this touch: each timer compares it with
        // hold_ and does nothing if another touch has taken over.
        auto hold = std::make_shared<Hold>();
        hold_ = hold;
        hold->barTimer = game_.engine.timers().after(kHoldBarAfterMs, [this, hold, sceneHandle, self] {
          engine::Group* g = sceneHandle.get();
          const engine::DisplayObject* man = self.get();
          if (hold_ == hold && g && man && !game_.started && !game_.addMenu.paused) showHoldBar(*g, *man);
        });
        hold->timer = game_.engine.timers().after(kHoldMs, [this, hold, sceneHandle, self, manIndex, &design] {
          // Checked again because the game may have been started or paused while the finger was
          // down.
          if (hold_ != hold || game_.started || game_.addMenu.paused) return;
          // hold_ stays set after firing, so that the release can tell a finished hold from a tap.
          hold->fired = true;
          if (engine::Group* bar = holdBar.get()) bar->removeSelf();
          holdBar.reset();
          engine::Group* g = sceneHandle.get();
          const engine::DisplayObject* man = self.get();
          if (g && man) showHint(*g, *man, manIndex, design);
        });
        return false;  // the man's own rule hears the touch too
      }
      case engine::TouchPhase::Moved:
        // The distance is straight from the starting point: 6 across and 8 down is exactly 10 and
        // still a hold, 7 and 8 is about 10.6 and ends it.
        if (hold_ && std::hypot(e.x - e.xStart, e.y - e.yStart) > kHoldSlop) cancelHold();
        return false;
      case engine::TouchPhase::Ended:
      case engine::TouchPhase::Cancelled: {
        if (!hold_) return false;
        // Read before cancelHold, which drops the object that holds the flag.
        const bool held = hold_->fired;
        cancelHold();
        // A hold that showed its hint, or a touch that slid off the man (and
        // the finger's margin beside him), chooses nobody.
        return held || !game_.engine.input().touches(*o, {e.x, e.y});
      }
    }
    return false;
  });
}

void Hints::showHint(engine::Group& scene, const engine::DisplayObject& man, int manIndex,
                     const nlohmann::json& design) {
  auto& trace = game_.engine.trace();
  const int level = game_.saveTable.levelNumber;
  std::string why;
  const std::optional<std::vector<int>> forecast = recordedForecast(design, &why);
  // Leaves before the count is touched, so a level without a usable answer costs no hint.
  if (!forecast) {
    trace.write("hint", {{"level", level}, {"man", manIndex}, {"shows", "nothing"}, {"why", why}});
    showTag(scene, man, manIndex, tr("No hint for this level"));
    return;
  }
  // A reference into the save table, so the decrement below changes what saveTheTable writes.
  int& left = game_.saveTable.hints.number;
  // A man is paid for once; holding him again in the same level shows his tag for free, even with
  // no hints left.
  if (!hinted_.contains(manIndex)) {
    if (left <= 0) {
      trace.write("hint", {{"level", level}, {"man", manIndex}, {"shows", "purchase menu"}, {"hintsLeft", left}});
      game_.addMenu.addIAPMenu(scene);
      return;
    }
    // Saved at once, before the tag is drawn, so a spent hint stays spent if the game is closed.
    --left;
    game_.saveTheTable();
    hinted_.insert(manIndex);
  }
  const auto place = std::find(forecast->begin(), forecast->end(), manIndex);
  // Turns the place in the list into a number from 1, with 0 for a man who is not in it: with
  // forecast {3, 1}, man 1 gives 2 and man 2 gives 0.
  const int number = place == forecast->end() ? 0 : static_cast<int>(place - forecast->begin()) + 1;
  trace.write("hint", {{"level", level}, {"man", manIndex}, {"shows", number}, {"hintsLeft", left}});
  const std::string answer = number > 0 ? fill(tr("Hint: number {number}"), {{"number", std::to_string(number)}})
                                        : tr("Hint: not him");
  // Held at 0 or above because a negative count would become a huge unsigned number.
  const auto leftCount = static_cast<std::uint64_t>(std::max(left, 0));
  showTag(scene, man, manIndex,
          fill(tr("{answer} ({left})"), {{"answer", answer}, {"left", trn("{n} hint left", "{n} hints left", leftCount)}}));
}

void Hints::showTag(engine::Group& scene, const engine::DisplayObject& man, int manIndex, const std::string& text) {
  // Looking up a man without a tag adds an empty handle, which the test passes over. Removing the
  // parent takes the words and their band together, so a man has one tag at most.
  if (engine::Text* old = shown[manIndex].get(); old && old->parent()) old->parent()->removeSelf();
  auto& display = game_.engine.display();
  engine::Group& tag = display.newGroup(&scene);
  engine::Text& words = display.newText(tag, text, 0, 0, kFontName, kTagSize);
  words.setFillColor(kPieceYellow);
  // The field is 443 wide, so the words get at most 431 and the band at most 443. That also keeps
  // the lower bound of the clamp below from exceeding the upper one, which std::clamp requires.
  words.setMaxWidth(kFieldRight - kFieldLeft - kTagPadding);
  // Includes the scale, since words that are too long are drawn smaller.
  const float width = words.width() * words.xScale() + kTagPadding;
  engine::Rect& band = display.newRect(tag, 0, 0, width, kTagHeight);
  band.setFillColor({0, 0, 0, 0.85f});
  // The band needs the width of the words and so is made after them; without this it would cover
  // them.
  words.toFront();
  // Over his head, else beside him, else under his feet: the first place
  // inside the field that covers no other man; over his head when none is free.
  const float middleX = std::clamp(man.x(), kFieldLeft + width / 2, kFieldRight - width / 2);
  // For a man 20 wide and a tag 100 wide this is 10 + 50 + 6 = 66 between centres.
  const float side = man.width() / 2 + width / 2 + kTagBeside;
  const engine::Point places[] = {{middleX, man.y() - man.height() / 2 - kTagAboveHead},
                                  {man.x() - side, man.y()},
                                  {man.x() + side, man.y()},
                                  {middleX, man.y() + man.height() / 2 + kTagAboveHead}};
  engine::Point at = places[0];
  for (const engine::Point& p : places) {
    // A man at y 90 and 30 high would have his tag centred at 59, its top at 48 and so above 77.5;
    // the search then goes on to his left side.
    const bool inField = p.x - width / 2 >= kFieldLeft && p.x + width / 2 <= kFieldRight &&
                         p.y - kTagHeight / 2 >= kFieldTop && p.y + kTagHeight / 2 <= kFieldBottom;
    if (inField && !coversAnotherMan(scene, man, p.x, p.y, width)) {
      at = p;
      break;
    }
  }
  tag.setPosition(at.x, at.y);
  tag.toFront();
  // Keeps the words rather than the group; the next call reaches the group through their parent.
  shown[manIndex] = words.textHandle();
}

}  // namespace vimbrel
