// The module `hints`: holding a man for a second before the start spends one
// hint and shows, over him, whether he is among the men of the level's
// recorded answer and, if so, his number in it. Holding him again shows it
// again for nothing. A level without a readable answer says it has nothing to
// show, and with no hint left the hold costs nothing and offers the purchase
// menu. A hold chooses nobody: only a short touch chooses.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/display/display_object.h"
#include "engine/time/timers.h"

namespace vimbrel {

class Game;

/// The men the recorded answer of a design record chooses, in choosing order,
/// as indices from 1 into its `manInt`: `"answer": {"forecast": [...]}`.
/// Nothing, with the reason in `why`, when the answer is absent or damaged.
std::optional<std::vector<int>> recordedForecast(const nlohmann::json& design, std::string* why);

class Hints final {
 public:
  explicit Hints(Game& game) : game_(game) {}
  Hints(const Hints&) = delete;
  Hints& operator=(const Hints&) = delete;

  /// A level is being built: nothing of it has been hinted yet.
  void startLevel();
  /// Holding `object` (a man, or the marker of a chosen man) shows the hint
  /// of the man with this index; the man's own rule still hears short touches.
  void watchHold(engine::Group& scene, engine::DisplayObject& object, int manIndex, const nlohmann::json& design);
  /// What a hold shows, spending a hint the first time for this man.
  void showHint(engine::Group& scene, const engine::DisplayObject& man, int manIndex, const nlohmann::json& design);

  /// The hint shown over a man now, by his index (for tests).
  std::map<int, engine::Handle<engine::Text>> shown;
  /// The bar over the man being held, filling up until his hint shows; gone
  /// when the hold ends (for tests). A tap never shows it.
  engine::Handle<engine::Group> holdBar;

 private:
  struct Hold {
    engine::TimerId timer = 0;
    engine::TimerId barTimer = 0;
    bool fired = false;
  };
  void showHoldBar(engine::Group& scene, const engine::DisplayObject& man);
  void cancelHold();
  void showTag(engine::Group& scene, const engine::DisplayObject& man, int manIndex, const std::string& text);

  Game& game_;
  std::set<int> hinted_;        // men whose hint was paid for in this level
  std::shared_ptr<Hold> hold_;  // the hold under way, if any
};

}  // namespace vimbrel
