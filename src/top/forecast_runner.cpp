#include "top/forecast_runner.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

#include "app/game.h"
#include "app/save_table.h"
#include "engine/display/display.h"
#include "engine/display/state_hash.h"
#include "engine/input/input.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/stop_signal.h"
#include "play/add_object.h"
#include "play/level_attempt.h"
#include "play/level_catalogue.h"
#include "play/level_design.h"
#include "play/piece.h"
#include "play/piece_kinds.h"
#include "top/scenes.h"

namespace vimbrel {
namespace {

constexpr int kStartFrames = 2;  // frames to let a scene change settle
// Still: nothing moves faster than the attempt's rest speeds for as long
// (kRestSpeed, kRestTurn, kRestFrames).
// A man's tag: a small white box with his index, just above his head.
constexpr float kTagHeight = 11, kTagDigitWidth = 6, kTagPadding = 3, kTagAboveHead = 2, kTagTextSize = 10;

// In memory where the system has a memory file system: the tool's data are
// thrown away, and a flush per attempt would cost more than the attempt.
std::filesystem::path freshFolder() {
  std::random_device rd;
  const std::string name = "vimbrel-levels-" + std::to_string(rd()) + std::to_string(rd());
  std::error_code ec;
  const std::filesystem::path memory = "/dev/shm";
  auto dir = (std::filesystem::is_directory(memory, ec) ? memory : std::filesystem::temp_directory_path()) / name;
  std::filesystem::create_directories(dir);
  return dir;
}

// Every ordered choice of `count` men among `men`.
void orderedChoices(const std::vector<int>& men, std::size_t count, Forecast& prefix, std::vector<bool>& used,
                    std::vector<Forecast>& out) {
  if (prefix.size() == count) {
    out.push_back(prefix);
    return;
  }
  for (std::size_t i = 0; i < men.size(); ++i) {
    if (used[i]) continue;
    used[i] = true;
    prefix.push_back(men[i]);
    orderedChoices(men, count, prefix, used, out);
    prefix.pop_back();
    used[i] = false;
  }
}

}  // namespace

struct ForecastRunner::Impl {
  std::filesystem::path folder;
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<Game> game;
  bool tagMen = false;

  ~Impl() {
    game.reset();
    engine.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) engine->runFrame();
  }

  // Game time as whole frames times the frame's length, so that two times of
  // a run compare exactly whatever frame the run started in.
  long long frame() const { return engine->clock().frame(); }

  bool enter(const nlohmann::json& record, int level) {
    const LevelInfo info = levelInfo(level);
    // The game builds the level from the record in memory, as it would from
    // a working file holding just that record: nothing is written, read or
    // parsed again for a run.
    game->givenDesigns = nlohmann::json{{levelKey(info.record), record}};
    // Every attempt starts with lives to spend, as a player's would.
    if (game->saveTable.lives.number < 5) {
      game->saveTable.lives.number = 5;
      game->saveTheTable();
    }
    // As the game does whenever a level is left: the next one starts in a new
    // world. The change is carried out at once, between frames, so that
    // nothing of the level left (a blast still sweeping) runs on without a world.
    engine->physics().stop();
    engine->scenes().gotoScene(levelSceneName(level));
    engine->scenes().carryOut();
    frames(kStartFrames);
    if (engine->scenes().currentName() != levelSceneName(level)) return false;
    if (tagMen) addManTags(record);
    return true;
  }

  // Tags are drawn by the game's own display, above everything of the level
  // built so far; they take no touch, so a tap on a man still reaches him.
  void addManTags(const nlohmann::json& record) {
    engine::Group* scene = engine->scenes().currentGroup();
    if (!scene) return;
    auto& display = engine->display();
    engine::Group& tags = display.newGroup(scene);
    const std::vector<int> order = readingOrder(record);
    for (std::size_t tag = 0; tag < order.size(); ++tag) {
      const engine::DisplayObject* m = man(order[tag]);
      const std::string text = std::to_string(tag + 1);
      const float width = kTagDigitWidth * static_cast<float>(text.size()) + kTagPadding;
      const float y = m->y() - m->height() / 2 - kTagAboveHead - kTagHeight / 2;
      engine::Rect& box = display.newRect(tags, m->x(), y, width, kTagHeight);
      box.setFillColor({1, 1, 1, 1});
      box.setStroke({0, 0, 0, 1}, 1);
      display.newText(tags, text, m->x(), y, kFontName, kTagTextSize).setFillColor({0, 0, 0, 1});
    }
  }

  // The built men by where they stand: left first; men within a few units of
  // one column, top first.
  std::vector<int> readingOrder(const nlohmann::json& record) {
    struct Standing {
      int index;
      float x, y;
    };
    std::vector<Standing> men;
    for (int index : menOf(record)) {
      if (const engine::DisplayObject* m = man(index)) men.push_back({index, m->x(), m->y()});
    }
    constexpr float kColumn = 5;
    std::stable_sort(men.begin(), men.end(), [](const Standing& a, const Standing& b) {
      if (std::abs(a.x - b.x) >= kColumn) return a.x < b.x;
      return a.y < b.y;
    });
    std::vector<int> order;
    for (const Standing& s : men) order.push_back(s.index);
    return order;
  }

  // The man of the level now built with this placement index.
  engine::DisplayObject* man(int index) {
    engine::Group* group = engine->scenes().currentGroup();
    return group ? find(*group, index) : nullptr;
  }

  engine::DisplayObject* find(engine::Group& group, int index) {
    for (const auto& child : group.children()) {
      const Piece* piece = pieceOf(*child);
      if (piece && piece->pID == "man2" && piece->index == index && child->kind() == engine::DisplayObject::Kind::Image) {
        return child.get();
      }
      if (child->kind() == engine::DisplayObject::Kind::Group) {
        if (auto* found = find(static_cast<engine::Group&>(*child), index)) return found;
      }
    }
    return nullptr;
  }

  // The exact bits of every object's place and turn, hidden ones too.
  std::uint64_t digest() {
    engine::StateHash hash;
    std::function<void(const engine::Group&)> walk = [&](const engine::Group& group) {
      for (const auto& child : group.children()) {
        hash.add(child->x()), hash.add(child->y()), hash.add(child->rotation());
        if (child->kind() == engine::DisplayObject::Kind::Group) walk(static_cast<const engine::Group&>(*child));
      }
    };
    if (engine::Group* group = engine->scenes().currentGroup()) walk(*group);
    return hash.value();
  }

  void tap(float x, float y) {
    engine->input().push(engine::TouchPhase::Began, x, y);
    engine->input().push(engine::TouchPhase::Ended, x, y);
    frames(1);
  }

  // Touches the forecast's men in order, as a player does, every one of them
  // even after one was refused; whether each one was chosen.
  bool choose(const Forecast& forecast) {
    bool chosen = true;
    for (int index : forecast) {
      engine::DisplayObject* m = man(index);
      const int before = game->attempt->numberInt;
      if (m) tap(m->x(), m->y());
      if (!m || game->attempt->numberInt != before + 1) chosen = false;
    }
    return chosen;
  }
};

ForecastRunner::ForecastRunner(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ForecastRunner::~ForecastRunner() = default;

std::unique_ptr<ForecastRunner> ForecastRunner::open(const std::filesystem::path& resources, std::string* error,
                                                     ScreenPixels screen) {
  auto impl = std::make_unique<Impl>();
  impl->folder = freshFolder();
  engine::Options options;
  options.headless = true;
  options.dataDir = impl->folder;
  options.resources = resources;
  if (screen.width > 0 && screen.height > 0) options.size = engine::PixelSize{screen.width, screen.height};
  impl->engine = std::make_unique<engine::Engine>(options);
  impl->engine->trace().quietNotes(true);
  if (!impl->engine->start(error)) return nullptr;
  impl->game = std::make_unique<Game>(*impl->engine);
  registerScenes(*impl->game);
  impl->game->programEntry();
  impl->engine->scenes().carryOut();
  impl->frames(1);
  return std::unique_ptr<ForecastRunner>(new ForecastRunner(std::move(impl)));
}

Attempt ForecastRunner::play(const nlohmann::json& record, int level, const Forecast& forecast,
                             const PlayOptions& options) {
  Attempt attempt;
  Impl& run = *impl_;
  if (!run.enter(record, level)) {
    attempt.chosen = false;
    return attempt;
  }
  Game& game = *run.game;
  attempt.chosen = run.choose(forecast);
  if (!attempt.chosen) return attempt;

  long long start = 0;
  auto since = [&start](long long frame) { return static_cast<double>(frame - start) * engine::kFrameMs; };
  AddObject::Watch& watch = game.addObject.watch;
  watch.judge = !options.recordOnly;
  watch.struck = [&](int man, bool) { attempt.strikes.push_back({man, since(run.frame())}); };
  watch.blocked = [&](int man) {
    auto known = [man](const Strike& s) { return s.man == man; };
    if (std::none_of(attempt.blocked.begin(), attempt.blocked.end(), known)) {
      attempt.blocked.push_back({man, since(run.frame())});
    }
  };
  // A run that judges nothing may start with nobody chosen.
  if (options.recordOnly) game.attempt->manTouched = true;
  start = run.frame();  // the start button acts in the frame of the tap
  run.tap(420, levelInfo(level).startButtonY);

  const std::size_t men = options.untilStrikes ? options.untilStrikes : menOf(record).size();
  int stillFrames = 0;
  while (since(run.frame()) < options.limitMs && !engine::stopRequested()) {
    if (options.recordOnly) {
      if (attempt.restMs || (!options.untilRest && attempt.strikes.size() >= men)) break;
      // A frame beyond the quiet time, so that rounding never drops a strike stamped at it.
      const double lastStrike = attempt.strikes.empty() ? 0 : attempt.strikes.back().ms;
      if (options.untilQuiet && since(run.frame()) > lastStrike + kUndecidedAfterMs + engine::kFrameMs) break;
    } else if (const LevelAttempt& now = *game.attempt;
               now.outcomeShown || (options.untilDecided && (now.win || now.lost))) {
      attempt.result = now.win && !now.lost ? "COMPLETE" : "TRY AGAIN";
      // It came in the frame just run: the clock has moved on since.
      attempt.ms = since(run.frame() - 1);
      attempt.digest = run.digest();
      if (options.onFrame) options.onFrame(attempt.ms, true);
      watch = {};
      return attempt;
    }
    run.frames(1);
    if (options.onFrame) options.onFrame(since(run.frame()), false);
    // The outcome pauses the world, so rest is seen only in runs that judge nothing.
    stillFrames = game.engine.physics().anyMoving(kRestSpeed, kRestTurn) ? 0 : stillFrames + 1;
    if (stillFrames == kRestFrames) attempt.restMs = since(run.frame() - kRestFrames);
  }
  attempt.ms = since(run.frame());
  attempt.digest = run.digest();
  watch = {};
  return attempt;
}

bool ForecastRunner::picture(const nlohmann::json& record, int level, const std::filesystem::path& file,
                             std::string* error) {
  if (!impl_->enter(record, level)) {
    *error = "level " + std::to_string(level) + " cannot be built";
    return false;
  }
  return impl_->engine->saveScreenshot(file, error);
}

void ForecastRunner::tagMen(bool on) { impl_->tagMen = on; }

std::vector<int> ForecastRunner::menInReadingOrder(const nlohmann::json& record, int level) {
  if (!impl_->enter(record, level)) return {};
  return impl_->readingOrder(record);
}

bool ForecastRunner::screenshot(const std::filesystem::path& file, std::string* error) {
  return impl_->engine->saveScreenshot(file, error);
}

std::vector<int> menOf(const nlohmann::json& record) {
  std::vector<int> out;
  for (const PiecePlace& piece : piecesOf(record)) {
    if (isKind(piece.kind, Kind::Man)) out.push_back(piece.index);
  }
  return out;
}

std::vector<Forecast> forecastsOf(const std::vector<int>& men, std::size_t count) {
  std::vector<Forecast> out;
  if (count > men.size()) return out;
  Forecast prefix;
  std::vector<bool> used(men.size(), false);
  orderedChoices(men, count, prefix, used, out);
  return out;
}

}  // namespace vimbrel
