/*
 * Drives the real game without a screen to find out how a choice of men ends. open starts an
 * engine on a temporary folder, builds the game on it and puts a given design file in place before
 * handing out the runner. menOf and play enter the level afresh through Impl::enter; play then
 * sends taps and steps frames until an outcome or the limit. All calls on a runner share one
 * engine and one game, so each entry replaces the level that was on before.
 */
#include "play/forecast_runner.h"

#include <functional>
#include <random>

#include "app/game.h"
#include "engine/storage/files.h"
#include "play/level_catalogue.h"
#include "play/level_design.h"
#include "play/piece.h"

namespace vimbrel {
namespace {

constexpr int kStartFrames = 2;  // frames to let a scene change settle

// Two random numbers in the name keep runs side by side from sharing saved data.
// create_directories gets no error code here, so a failure throws.
std::filesystem::path freshFolder() {
  std::random_device rd;
  auto dir = std::filesystem::temp_directory_path() / ("vimbrel-levels-" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::create_directories(dir);
  return dir;
}

// Every ordered choice of `count` men among `men`.
void orderedChoices(const std::vector<int>& men, std::size_t count, Forecast& prefix, std::vector<bool>& used,
                    std::vector<Forecast>& out) {
  // Men {1, 2, 3} with count 2 give 1 2, 1 3, 2 1, 2 3, 3 1, 3 2. Each step undoes its own push
  // and mark, so prefix and used come back as they were and the caller can use them again.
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

  // The order matters: the game refers to the engine, and the engine works in the folder. The
  // error code keeps a failed removal from throwing out of the destructor.
  ~Impl() {
    game.reset();
    engine.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) engine->runFrame();
  }

  bool enter(int level) {
    // Every attempt starts with lives to spend, as a player's would.
    game->saveTable.lives.number = 5;
    game->saveTheTable();
    engine->scenes().gotoScene(levelSceneName(level));
    frames(kStartFrames);
    // The level counts as entered only if its scene is the current one after those frames.
    return engine->scenes().currentName() == levelSceneName(level);
  }

  // The men of the level now built, by index.
  std::vector<engine::DisplayObject*> men() {
    std::vector<engine::DisplayObject*> out;
    engine::Group* group = engine->scenes().currentGroup();
    if (!group) return out;
    // Men may sit in nested groups, so the walk goes depth first through every group. The Image
    // test leaves out other objects that carry the same tag.
    std::function<void(engine::Group&)> walk = [&](engine::Group& g) {
      for (const auto& child : g.children()) {
        const Piece* piece = pieceOf(*child);
        if (piece && piece->pID == "man2" && child->kind() == engine::DisplayObject::Kind::Image) {
          out.push_back(child.get());
        }
        if (child->kind() == engine::DisplayObject::Kind::Group) walk(static_cast<engine::Group&>(*child));
      }
    };
    walk(*group);
    return out;
  }

  engine::DisplayObject* man(int index) {
    for (auto* m : men()) {
      if (pieceOf(*m)->ID == std::to_string(index)) return m;
    }
    return nullptr;
  }

  // Press and release are pushed together before the one frame, so a tap does not grow into the
  // one-second hold that asks for a hint.
  void tap(float x, float y) {
    engine->input().push(engine::TouchPhase::Began, x, y);
    engine->input().push(engine::TouchPhase::Ended, x, y);
    frames(1);
  }
};

ForecastRunner::ForecastRunner(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
ForecastRunner::~ForecastRunner() = default;

std::unique_ptr<ForecastRunner> ForecastRunner::open(const std::filesystem::path& resources,
                                                     const std::optional<std::filesystem::path>& design,
                                                     std::string* error) {
  auto impl = std::make_unique<Impl>();
  impl->folder = freshFolder();
  engine::Options options;
  options.headless = true;
  options.dataDir = impl->folder;
  options.resources = resources;
  impl->engine = std::make_unique<engine::Engine>(options);
  // On this and the later early returns impl is destroyed, which also removes the folder.
  if (!impl->engine->start(error)) return nullptr;
  impl->game = std::make_unique<Game>(*impl->engine);
  registerScenes(*impl->game);
  impl->game->programEntry();
  impl->engine->scenes().carryOut();
  impl->frames(1);
  if (design) {
    auto table = engine::files::readJson(*design, error);
    if (!table) return nullptr;
    // error is written through without a check, so a caller that passes a design must pass a
    // string too.
    if (!table->is_object()) {
      *error = design->string() + " is not a level design table (a JSON object)";
      return nullptr;
    }
    if (!engine::files::writeJson(impl->engine->folders().document(kDesignFileName), *table, error)) return nullptr;
  }
  // make_unique cannot reach the private constructor.
  return std::unique_ptr<ForecastRunner>(new ForecastRunner(std::move(impl)));
}

std::vector<int> ForecastRunner::menOf(int level) {
  std::vector<int> out;
  if (!impl_->enter(level)) return out;
  for (auto* m : impl_->men()) out.push_back(std::stoi(pieceOf(*m)->ID));
  return out;
}

int ForecastRunner::toSelectOf(int level) const { return levelInfo(level).toSelect; }

std::vector<Forecast> ForecastRunner::forecastsOf(int level) {
  const std::vector<int> men = menOf(level);
  std::vector<Forecast> out;
  Forecast prefix;
  std::vector<bool> used(men.size(), false);
  if (level >= 55) {
    // Three men give 3 + 6 + 6 = 15 forecasts. Below level 55 a level that asks for more men than
    // it holds gives an empty list.
    for (std::size_t count = 1; count <= men.size(); ++count) orderedChoices(men, count, prefix, used, out);
  } else if (static_cast<std::size_t>(toSelectOf(level)) <= men.size()) {
    orderedChoices(men, static_cast<std::size_t>(toSelectOf(level)), prefix, used, out);
  }
  return out;
}

Attempt ForecastRunner::play(int level, const Forecast& forecast, double limitMs, bool untilDecided) {
  Attempt attempt;
  if (!impl_->enter(level)) {
    attempt.chosen = false;
    return attempt;
  }
  Game& game = *impl_->game;
  for (int index : forecast) {
    engine::DisplayObject* m = impl_->man(index);
    // A tap counts as a choice only if it raises numberInt by exactly one. After a failed choice
    // the remaining men are still tapped, but start is not pressed.
    const int before = game.numberInt;
    if (m) impl_->tap(m->x(), m->y());
    if (!m || game.numberInt != before + 1) attempt.chosen = false;
  }
  if (!attempt.chosen) return attempt;
  impl_->tap(420, levelInfo(level).startButtonY);
  const double start = impl_->engine->clock().nowMs();
  // Once a man is lost nothing wins any more, and once the last is struck in
  // turn nothing loses: the outcome is certain before it shows.
  auto decided = [&] { return game.addObject.outcomeShown() || (untilDecided && (game.win || game.lost)); };
  while (!decided() && impl_->engine->clock().nowMs() - start < limitMs) impl_->frames(1);
  attempt.ms = impl_->engine->clock().nowMs() - start;
  // Asked again because the loop may have ended on the limit, which leaves the result empty. A
  // lost man outweighs a win: with both flags set the result is TRY AGAIN.
  if (decided()) attempt.result = game.win && !game.lost ? "COMPLETE" : "TRY AGAIN";
  return attempt;
}

}  // namespace vimbrel
