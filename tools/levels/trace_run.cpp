#include "trace_run.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <set>

#include "app/game.h"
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
#include "shared_with_workers.h"

namespace vimbrel::levels {
namespace {

constexpr double kLimitMs = 20000;
constexpr int kStartFrames = 2;  // frames to let a scene change settle, as every run of the tool does
// A piece moves when it goes faster than this; it rests again after a quarter
// second below the lower speeds.
constexpr double kMoveSpeed = 10, kMoveTurn = 20;
constexpr double kRestSpeed = 3, kRestTurn = 8;
constexpr int kRestFrames = 15;
// A contact that ended this many frames ago still counts as a push.
constexpr int kRecentFrames = 10;
// The first motion of an episode: its first quarter second.
constexpr int kFirstMotionFrames = 15;
// A moving piece is knocked on by another when, within a few frames of their
// meeting, its velocity changes by more than this, and by a good share of it.
constexpr double kKnock = 40, kKnockShare = 0.3;
constexpr int kKnockFrames = 3;
// Half the man's body: torso 26 wide, head to feet 60 high.
constexpr double kManHalfWidth = 13, kManHalfHeight = 30;
// A blast's fragments stand 50 or 100 units from their barrel.
constexpr double kFragmentNear = 50, kFragmentFar = 100;
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180;

std::filesystem::path freshFolder() {
  std::random_device rd;
  const std::string name = "vimbrel-trace-" + std::to_string(rd()) + std::to_string(rd());
  std::error_code ec;
  const std::filesystem::path memory = "/dev/shm";
  auto dir = (std::filesystem::is_directory(memory, ec) ? memory : std::filesystem::temp_directory_path()) / name;
  std::filesystem::create_directories(dir);
  return dir;
}

double gapToMan(const TracedMan& man, TracePoint c, double radius) {
  const double dx = std::max(0.0, std::abs(c.x - man.x) - kManHalfWidth);
  const double dy = std::max(0.0, std::abs(c.y - man.y) - kManHalfHeight);
  return std::hypot(dx, dy) - radius;
}

std::vector<TracePoint> outlineOf(const engine::DisplayObject& o, const std::vector<engine::Point>& local) {
  std::vector<TracePoint> out;
  const engine::Affine world = o.worldTransform();
  for (const engine::Point& p : local) {
    const engine::Point w = world.apply(p);
    out.push_back({w.x, w.y});
  }
  return out;
}

std::vector<engine::Point> rectCorners(const engine::DisplayObject& o) {
  const float w = o.width(), h = o.height(), l = -o.anchorX() * w, t = -o.anchorY() * h;
  return {{l, t}, {l + w, t}, {l + w, t + h}, {l, t + h}};
}

TracePoint centreOf(const std::vector<TracePoint>& outline) {
  TracePoint c;
  for (const auto& p : outline) c.x += p.x / static_cast<double>(outline.size()), c.y += p.y / static_cast<double>(outline.size());
  return c;
}

// A static block that no design record made.
TracedPiece wallPiece(const engine::DisplayObject& o) {
  TracedPiece wall{.kind = "wall"};
  wall.outline = outlineOf(o, rectCorners(o));
  wall.centre = centreOf(wall.outline);
  return wall;
}

// A circle, a donut, a barrel or a wrecking ball's ball; `fullWeightWidth`
// is the width at which gravity pulls it at full weight.
TracedPiece roundPiece(const engine::DisplayObject& o, int index, const char* kind, double fullWeightWidth) {
  TracedPiece piece{.index = index};
  piece.kind = kind;
  piece.round = true;
  piece.dynamic = true;
  piece.strikes = true;
  piece.radius = o.width() / 2 - 1;
  piece.gravityScale = o.width() / fullWeightWidth;
  piece.centre = {o.x(), o.y()};
  return piece;
}

// A plain block: the kind whose record of this index stands where it does
// (empty when none does).
std::string blockKind(const engine::DisplayObject& o, int index, const nlohmann::json& record) {
  std::string kind;
  double best = std::numeric_limits<double>::infinity();
  for (const char* candidate : {"square", "box", "straight", "spill"}) {
    const nlohmann::json* place = placementRecord(record, candidate, index);
    if (!place) continue;
    const double d = std::hypot(placementNumber(*place, "xposition") - o.x(),
                                placementNumber(*place, "yposition") - o.y());
    if (d < best) best = d, kind = candidate;
  }
  return kind;
}

class Tracer final {
 public:
  static std::unique_ptr<Tracer> open(const std::filesystem::path& resources, std::string* error) {
    auto t = std::unique_ptr<Tracer>(new Tracer);
    t->folder_ = freshFolder();
    engine::Options options;
    options.headless = true;
    options.dataDir = t->folder_;
    options.resources = resources;
    t->engine_ = std::make_unique<engine::Engine>(options);
    t->engine_->trace().quietNotes(true);
    if (!t->engine_->start(error)) return nullptr;
    t->game_ = std::make_unique<Game>(*t->engine_);
    registerScenes(*t->game_);
    t->game_->programEntry();
    t->engine_->scenes().carryOut();
    t->engine_->runFrame();
    return t;
  }

  ~Tracer() {
    game_.reset();
    engine_.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  Trace run(const TraceJob& job);

 private:
  Tracer() = default;

  struct Motion {
    engine::Handle<engine::DisplayObject> object;
    double x = 0, y = 0, rotation = 0;
    double vx = 0, vy = 0, spin = 0;  // over the last frame (spin in degrees a second)
    double reach = 0;  // from its place to its farthest point: a turn's speed at its rim
    bool moving = false;
    int stillFrames = 0;
    int episode = -1;       // the latest
    int firstMotion = 0;    // frames of the latest episode's first motion still to watch
  };

  bool enter(const nlohmann::json& record, int level);
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine_->runFrame();
  }
  void tap(float x, float y) {
    engine_->input().push(engine::TouchPhase::Began, x, y);
    engine_->input().push(engine::TouchPhase::Ended, x, y);
    frames(1);
  }
  void discover(const nlohmann::json& record);
  void addPiece(engine::DisplayObject& o, TracedPiece piece, std::map<std::pair<std::string, int>, int>& byName);
  std::optional<TracedPiece> designPiece(const engine::DisplayObject& o, const Piece& p, const std::string& path,
                                         const nlohmann::json& record) const;
  void walk(engine::Group& group, const std::function<void(engine::DisplayObject&)>& visit);
  int pieceOfObject(engine::DisplayObject& object);
  int fragmentBarrel(const engine::DisplayObject& rock) const;
  bool touching(int p, int q) const;
  /// How fast a piece went over the last frame, a turn counted at its rim.
  static double speedOf(const Motion& m);
  void watchContacts(int piece, engine::DisplayObject& object);
  void watchMan(engine::DisplayObject& object, int man);
  void step();
  /// The piece's motion over the last frame, from where it stood before it.
  void measureFrame(Motion& m, const engine::DisplayObject& o);
  void judgeKnocks(std::size_t i, const engine::DisplayObject& o);
  void followFirstMotion(Motion& m, const engine::DisplayObject& o);
  bool startMoving(std::size_t i, const engine::DisplayObject& o, long long frame);
  void beginEpisode(Motion& m, Episode e, const engine::DisplayObject& o);
  void watchPasses(std::size_t i, const engine::DisplayObject& o);
  void blamePistons(const std::vector<std::size_t>& uncaused);
  void forget();
  bool chooseMen(const Forecast& forecast);
  bool watchScene();
  void playOut(bool judged, float startButtonY);
  void nameStrikers();
  void keepClosestPasses();
  double now() const { return static_cast<double>(engine_->clock().frame() - start_) * engine::kFrameMs; }

  std::filesystem::path folder_;
  std::unique_ptr<engine::Engine> engine_;
  std::unique_ptr<Game> game_;

  // The run being watched.
  Trace trace_;
  long long start_ = 0;
  bool beforeDecision_ = true;
  std::map<const engine::DisplayObject*, std::pair<engine::Handle<engine::DisplayObject>, int>> pieceAt_;
  std::map<const engine::DisplayObject*, engine::Handle<engine::DisplayObject>> fragments_;
  std::vector<Motion> motion_;  // per piece
  std::map<std::pair<int, int>, int> contactCount_;           // (self, other) shapes touching
  std::map<std::pair<int, int>, long long> lastContact_;      // (low, high) frame of the latest begin or end
  std::map<std::pair<int, int>, long long> lastBegin_;        // (low, high) frame of the latest begin
  std::map<int, TracedStrike> firstHit_;                      // man: the first striking contact
  struct Meeting {
    int piece = -1, other = -1;
    long long frame = 0;
    double vx = 0, vy = 0, spin = 0;  // the piece's motion as they met
    double otherSpeed = 0;            // how fast the other went then
  };
  std::vector<Meeting> meetings_;  // of a moving piece with another, still to be judged a knock or not
  std::map<int, Pass> closest_;
};

bool Tracer::enter(const nlohmann::json& record, int level) {
  const LevelInfo info = levelInfo(level);
  // As the forecast runner does: the design record is handed over in memory.
  game_->givenDesigns = nlohmann::json{{levelKey(info.record), record}};
  if (game_->saveTable.lives.number < 5) {
    game_->saveTable.lives.number = 5;
    game_->saveTheTable();
  }
  engine_->physics().stop();
  engine_->scenes().gotoScene(levelSceneName(level));
  engine_->scenes().carryOut();
  frames(kStartFrames);
  return engine_->scenes().currentName() == levelSceneName(level);
}

void Tracer::walk(engine::Group& group, const std::function<void(engine::DisplayObject&)>& visit) {
  for (const auto& child : group.children()) {
    visit(*child);
    if (child->kind() == engine::DisplayObject::Kind::Group) walk(static_cast<engine::Group&>(*child), visit);
  }
}

// Every piece of the level as built, named by its placement record.
void Tracer::discover(const nlohmann::json& record) {
  engine::Physics& physics = engine_->physics();
  engine::Group* scene = engine_->scenes().currentGroup();
  if (!scene) return;
  std::map<std::pair<std::string, int>, int> byName;
  std::vector<std::pair<engine::DisplayObject*, std::pair<std::string, int>>> parts;  // of a wrecking ball
  walk(*scene, [&](engine::DisplayObject& o) {
    const engine::BodyId body = physics.bodyOf(o);
    if (!physics.isAlive(body)) return;
    const Piece* p = pieceOf(o);
    if (!p) {
      const bool wall = physics.bodyType(body) == engine::BodyType::Static &&
                        o.kind() == engine::DisplayObject::Kind::Rect && std::max(o.width(), o.height()) >= 50;
      if (wall) addPiece(o, wallPiece(o), byName);
      return;
    }
    if (p->pID == "man2") {
      trace_.men.push_back({p->index, o.x(), o.y(), o.width() < 20});
      return;
    }
    if (p->index == 0) return;  // posts, probes, fragments, particles
    const bool isImage = o.kind() == engine::DisplayObject::Kind::Image;
    const std::string path = isImage ? static_cast<const engine::Image&>(o).path() : "";
    if (path == "assets/wreckingBall.png" || (p->pID == "circle" && !isImage)) {
      parts.push_back({&o, {"wrecking", p->index}});  // its anchor and its rod
      return;
    }
    if (std::optional<TracedPiece> piece = designPiece(o, *p, path, record)) {
      addPiece(o, std::move(*piece), byName);
    }
  });
  // A wrecking ball's anchor and rod count as the ball.
  for (const auto& [object, name] : parts) {
    auto it = byName.find(name);
    if (it != byName.end()) pieceAt_[object] = {object->handle(), it->second};
  }
}

void Tracer::addPiece(engine::DisplayObject& o, TracedPiece piece, std::map<std::pair<std::string, int>, int>& byName) {
  const int n = static_cast<int>(trace_.pieces.size());
  byName[{piece.kind, piece.index}] = n;
  trace_.pieces.push_back(std::move(piece));
  pieceAt_[&o] = {o.handle(), n};
  Motion m;
  m.object = o.handle();
  m.x = o.x(), m.y = o.y(), m.rotation = o.rotation();
  const TracedPiece& added = trace_.pieces.back();
  m.reach = added.radius;
  for (const TracePoint& p : added.outline) m.reach = std::max(m.reach, std::hypot(p.x - o.x(), p.y - o.y()));
  motion_.push_back(m);
}

// A design piece of this index as built, told by its image; nothing for a
// plain block that no record of the index places.
std::optional<TracedPiece> Tracer::designPiece(const engine::DisplayObject& o, const Piece& p, const std::string& path,
                                               const nlohmann::json& record) const {
  const int index = p.index;
  if (path == "assets/circle2.png") {
    // A wrecking ball's ball is the circle the game keeps as that index's ball.
    auto known = game_->addObject.ball.find(index);
    if (known == game_->addObject.ball.end() || known->second.get() != &o) return roundPiece(o, index, "circle", 50);
    TracedPiece piece = roundPiece(o, index, "wrecking", 50);
    if (auto anchor = game_->addObject.bass.find(index); anchor != game_->addObject.bass.end() && anchor->second) {
      piece.anchor = {anchor->second->x(), anchor->second->y()};
    }
    return piece;
  }
  if (path == "assets/donut.png") return roundPiece(o, index, "donut", 70);
  if (path == "assets/explosive.png") return roundPiece(o, index, "explosion", 50);
  TracedPiece piece{.index = index};
  if (path == "assets/triangle.png") {
    piece.kind = "triangle";
    const float hw = o.width() / 2, hh = o.height() / 2;
    piece.outline = outlineOf(o, {{hw, -hh}, {-hw, hh}, {hw, hh}});
  } else {
    piece.outline = outlineOf(o, rectCorners(o));
    if (path == "assets/bounce.png") {
      piece.kind = "bounce";
    } else if (path == "assets/heavyThruster.png") {
      piece.kind = "piston";
      piece.power = p.power();
      piece.dynamic = p.power() != 0;
    } else if (p.pID == "top") {
      piece.kind = "seesaw";
      piece.dynamic = true;
    } else {
      piece.kind = blockKind(o, index, record);
      if (piece.kind.empty()) return std::nullopt;
    }
  }
  piece.centre = centreOf(piece.outline);
  return piece;
}

// The barrel whose blast made this fragment: the one it stands 50 or 100 units from.
int Tracer::fragmentBarrel(const engine::DisplayObject& rock) const {
  int best = -1;
  double bestMiss = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < trace_.pieces.size(); ++i) {
    if (!isKind(trace_.pieces[i].kind, Kind::Explosion)) continue;
    const engine::DisplayObject* barrel = motion_[i].object.get();
    if (!barrel) continue;
    const double d = std::hypot(rock.x() - barrel->x(), rock.y() - barrel->y());
    const double miss = std::min(std::abs(d - kFragmentNear), std::abs(d - kFragmentFar));
    if (miss < bestMiss) bestMiss = miss, best = static_cast<int>(i);
  }
  return best;
}

// The piece an object belongs to (a fragment: its barrel), or -1.
int Tracer::pieceOfObject(engine::DisplayObject& object) {
  auto it = pieceAt_.find(&object);
  if (it != pieceAt_.end() && it->second.first.get() == &object) return it->second.second;
  // A blast's fragment, or the probe that sweeps round with it (a solid
  // circle that shoves what it is put into): the barrel's, known once and
  // for all the first time it is seen.
  const Piece* p = pieceOf(object);
  if (!p || (p->pID != "circle" && p->pID != "non-circle") || object.kind() != engine::DisplayObject::Kind::Image) {
    return -1;
  }
  if (static_cast<const engine::Image&>(object).path() != "assets/circle2.png" || p->index != 0) {
    return -1;
  }
  const int barrel = fragmentBarrel(object);
  if (barrel >= 0) pieceAt_[&object] = {object.handle(), barrel};
  fragments_[&object] = object.handle();
  return barrel;
}

double Tracer::speedOf(const Motion& m) {
  return std::hypot(m.vx, m.vy) + std::abs(m.spin) * 3.14159265358979323846 / 180 * m.reach;
}

bool Tracer::touching(int p, int q) const {
  auto count = [this](int a, int b) {
    auto it = contactCount_.find({a, b});
    return it != contactCount_.end() && it->second > 0;
  };
  return count(p, q) || count(q, p);
}

void Tracer::watchContacts(int piece, engine::DisplayObject& object) {
  engine::Physics& physics = engine_->physics();
  physics.addCollisionListener(physics.bodyOf(object), [this, piece](const engine::Collision& c) {
    const int other = pieceOfObject(c.otherObject);
    if (other < 0 || other == piece) return;
    const long long frame = engine_->clock().frame();
    const std::pair<int, int> pair{std::min(piece, other), std::max(piece, other)};
    lastContact_[pair] = frame;
    if (c.phase == engine::CollisionPhase::Began) {
      ++contactCount_[{piece, other}];
      lastBegin_[pair] = frame;
      const bool bothMove = trace_.pieces[static_cast<std::size_t>(other)].dynamic;
      const Motion& m = motion_[static_cast<std::size_t>(piece)];
      if (bothMove && m.moving) {
        meetings_.push_back({piece, other, frame, m.vx, m.vy, m.spin, speedOf(motion_[static_cast<std::size_t>(other)])});
      }
      const bool known = std::any_of(trace_.touches.begin(), trace_.touches.end(),
                                     [&](const Touch& t) { return t.a == pair.first && t.b == pair.second; });
      if (bothMove && !known) trace_.touches.push_back({pair.first, pair.second, now()});
    } else {
      --contactCount_[{piece, other}];
    }
  });
}

void Tracer::watchMan(engine::DisplayObject& object, int man) {
  engine::Physics& physics = engine_->physics();
  physics.addPreCollisionListener(physics.bodyOf(object), [this, man](engine::PreCollision& c) {
    if (firstHit_.count(man) || tagOf(c.otherObject) != "circle") return;
    const int piece = pieceOfObject(c.otherObject);
    if (piece < 0) return;
    const bool blast = fragments_.count(&c.otherObject) > 0;
    firstHit_[man] = {man, now(), piece, blast};
  });
}

// After each frame, piece by piece: its motion over the frame, who starts
// moving and why, who comes to rest, how close the striking pieces come to
// the men; then the pistons' pushes.
void Tracer::step() {
  const long long frame = engine_->clock().frame();
  std::vector<std::size_t> uncaused;  // pieces that began to move this frame, no cause found
  for (std::size_t i = 0; i < motion_.size(); ++i) {
    if (!trace_.pieces[i].dynamic) continue;
    Motion& m = motion_[i];
    const engine::DisplayObject* o = m.object.get();
    if (!o) continue;
    measureFrame(m, *o);
    const double speed = std::hypot(m.vx, m.vy), turn = std::abs(m.spin);
    // A knock begins a new episode before its first motion is followed, so
    // that the episode's first frame counts as one of its first motion.
    judgeKnocks(i, *o);
    followFirstMotion(m, *o);
    if (!m.moving && (speed > kMoveSpeed || turn > kMoveTurn)) {
      if (!startMoving(i, *o, frame)) uncaused.push_back(i);
    } else if (m.moving) {
      m.stillFrames = speed < kRestSpeed && turn < kRestTurn ? m.stillFrames + 1 : 0;
      if (m.stillFrames >= kRestFrames) m.moving = false;
    }
    watchPasses(i, *o);
  }
  // Only once every piece has been looked at: a piston may come after the piece it pushes.
  blamePistons(uncaused);
  std::erase_if(meetings_, [frame](const Meeting& m) { return frame - m.frame >= kKnockFrames; });
}

void Tracer::measureFrame(Motion& m, const engine::DisplayObject& o) {
  const double dt = engine::kFrameMs / 1000;
  const double turned = std::fmod(o.rotation() - m.rotation + 540, 360) - 180;  // -180 to 180
  m.vx = (o.x() - m.x) / dt, m.vy = (o.y() - m.y) / dt, m.spin = turned / dt;
  m.x = o.x(), m.y = o.y(), m.rotation = o.rotation();
}

// A moving piece knocked on by another moving piece starts a new episode,
// caused by the other.
void Tracer::judgeKnocks(std::size_t i, const engine::DisplayObject& o) {
  Motion& m = motion_[i];
  for (const Meeting& meeting : meetings_) {
    if (meeting.piece != static_cast<int>(i) || !m.moving || m.episode < 0) continue;
    const int cause = trace_.episodes[static_cast<std::size_t>(m.episode)].cause;
    // A turning piece (a see-saw's plank) is knocked by a change of its spin, at its rim.
    const double change = std::hypot(m.vx - meeting.vx, m.vy - meeting.vy) +
                          std::abs(m.spin - meeting.spin) * kRadiansPerDegree * m.reach;
    const double before = std::hypot(meeting.vx, meeting.vy) + std::abs(meeting.spin) * kRadiansPerDegree * m.reach;
    const int otherEpisode = motion_[static_cast<std::size_t>(meeting.other)].episode;
    if (meeting.other == cause || otherEpisode < 0 || change <= kKnock || change <= kKnockShare * before) continue;
    // Both change as they meet: the faster one knocked the slower on, not back.
    if (meeting.otherSpeed <= before) continue;
    beginEpisode(m, {.piece = static_cast<int>(i), .ms = now(), .cause = meeting.other}, o);
    break;
  }
}

// The first motion of the latest episode: where the piece has gone so far.
void Tracer::followFirstMotion(Motion& m, const engine::DisplayObject& o) {
  if (!m.moving || m.firstMotion <= 0 || m.episode < 0) return;
  Episode& e = trace_.episodes[static_cast<std::size_t>(m.episode)];
  e.to = {o.x(), o.y()};
  e.toMs = now();
  --m.firstMotion;
}

// A piece at rest that moves: its new episode, and whether its cause is known.
bool Tracer::startMoving(std::size_t i, const engine::DisplayObject& o, long long frame) {
  Episode e{.piece = static_cast<int>(i), .ms = now()};
  // The cause: of the pieces touching it now or a moment ago that have
  // moved before, the one that met it last.
  long long latest = -1;
  for (std::size_t j = 0; j < motion_.size(); ++j) {
    if (j == i) continue;
    const std::pair<int, int> pair{static_cast<int>(std::min(i, j)), static_cast<int>(std::max(i, j))};
    auto last = lastContact_.find(pair);
    const bool near = touching(static_cast<int>(i), static_cast<int>(j)) ||
                      (last != lastContact_.end() && frame - last->second <= kRecentFrames);
    if (!near) continue;
    const TracedPiece& other = trace_.pieces[j];
    if (!other.dynamic) {
      if (touching(static_cast<int>(i), static_cast<int>(j)) && e.restsOn < 0) e.restsOn = static_cast<int>(j);
      continue;
    }
    if (motion_[j].episode < 0) continue;  // it has never moved
    const long long began = lastBegin_.count(pair) ? lastBegin_[pair] : -1;
    if (began > latest) latest = began, e.cause = static_cast<int>(j);
  }
  const bool caused = e.cause >= 0;
  beginEpisode(motion_[i], e, o);
  return caused;
}

void Tracer::beginEpisode(Motion& m, Episode e, const engine::DisplayObject& o) {
  e.from = {o.x(), o.y()};
  e.to = e.from;
  e.toMs = e.ms;
  m.moving = true;
  m.stillFrames = 0;
  m.firstMotion = kFirstMotionFrames;
  m.episode = static_cast<int>(trace_.episodes.size());
  trace_.episodes.push_back(e);
}

// A moving piece that strikes: how close it comes to the men it has not struck.
void Tracer::watchPasses(std::size_t i, const engine::DisplayObject& o) {
  const TracedPiece& piece = trace_.pieces[i];
  if (!motion_[i].moving || !piece.strikes || !piece.round || !beforeDecision_) return;
  for (const TracedMan& man : trace_.men) {
    if (firstHit_.count(man.index)) continue;
    const double gap = gapToMan(man, {o.x(), o.y()}, piece.radius);
    auto it = closest_.find(man.index);
    if (it == closest_.end() || gap < it->second.gap) closest_[man.index] = {man.index, static_cast<int>(i), gap, now()};
  }
}

// A piston's stroke and the piece it pushes begin in the same frame, and
// the pushed piece may be looked at before the piston: the piston, which
// moves by itself, is its cause.
void Tracer::blamePistons(const std::vector<std::size_t>& uncaused) {
  for (std::size_t i : uncaused) {
    Episode& e = trace_.episodes[static_cast<std::size_t>(motion_[i].episode)];
    for (std::size_t j = 0; j < motion_.size() && e.cause < 0; ++j) {
      const int began = motion_[j].episode;
      if (j == i || began < 0 || !isKind(trace_.pieces[j].kind, Kind::Piston)) continue;
      if (trace_.episodes[static_cast<std::size_t>(began)].ms == e.ms &&
          touching(static_cast<int>(i), static_cast<int>(j))) {
        e.cause = static_cast<int>(j);
      }
    }
  }
}

Trace Tracer::run(const TraceJob& job) {
  forget();
  const LevelInfo info = levelInfo(job.level);
  trace_.gravity = info.gravityY * engine::kUnitsPerMetre;
  if (!enter(*job.record, job.level)) {
    trace_.problem = "the level cannot be built";
    return trace_;
  }
  discover(*job.record);
  if (!chooseMen(job.forecast) || !watchScene()) return trace_;
  // Every moving piece's place as the start is pressed.
  for (Motion& m : motion_) {
    if (const auto* o = m.object.get()) m.x = o->x(), m.y = o->y(), m.rotation = o->rotation();
  }
  playOut(!job.forecast.empty(), info.startButtonY);
  nameStrikers();
  keepClosestPasses();
  return std::move(trace_);
}

// Nothing of the last run carries over to the next.
void Tracer::forget() {
  meetings_.clear();
  trace_ = {};
  pieceAt_.clear(), fragments_.clear(), motion_.clear();
  contactCount_.clear(), lastContact_.clear(), lastBegin_.clear();
  firstHit_.clear(), closest_.clear();
  beforeDecision_ = true;
}

// Touches the forecast's men in order, as a player does; false, with the
// problem, when one of them cannot be chosen.
bool Tracer::chooseMen(const Forecast& forecast) {
  for (int index : forecast) {
    auto man = std::find_if(trace_.men.begin(), trace_.men.end(), [index](const TracedMan& m) { return m.index == index; });
    const int before = game_->attempt->numberInt;
    if (man != trace_.men.end()) tap(static_cast<float>(man->x), static_cast<float>(man->y));
    if (man == trace_.men.end() || game_->attempt->numberInt != before + 1) {
      trace_.problem = "man " + std::to_string(index) + " cannot be chosen";
      return false;
    }
  }
  return true;
}

// The men and their markers as they stand now, and the moving pieces' contacts.
bool Tracer::watchScene() {
  engine::Group* scene = engine_->scenes().currentGroup();
  if (!scene) {
    trace_.problem = "the level has no scene";
    return false;
  }
  engine::Physics& physics = engine_->physics();
  walk(*scene, [&](engine::DisplayObject& o) {
    const Piece* p = pieceOf(o);
    if (!p || (p->pID != "man" && p->pID != "man2") || !physics.isAlive(physics.bodyOf(o)) || p->index == 0) return;
    watchMan(o, p->index);
  });
  for (std::size_t i = 0; i < trace_.pieces.size(); ++i) {
    if (!trace_.pieces[i].dynamic) continue;
    for (auto& [object, entry] : pieceAt_) {
      if (entry.second == static_cast<int>(i) && entry.first) watchContacts(static_cast<int>(i), *entry.first.get());
    }
  }
  return true;
}

// Presses start and watches frame by frame: a judged run until its outcome
// shows, one with nobody chosen until every man is struck or half a second
// passes with nothing moving; either within the time limit.
void Tracer::playOut(bool judged, float startButtonY) {
  Game& game = *game_;
  engine::Physics& physics = engine_->physics();
  AddObject::Watch& watch = game.addObject.watch;
  watch.judge = judged;
  // The game judges a strike before this tool's own report of the contact
  // comes, in the same step: the striking piece is filled in afterwards.
  watch.struck = [this](int man, bool) { trace_.strikes.push_back({man, now(), -1, false}); };
  if (!judged) game.attempt->manTouched = true;
  start_ = engine_->clock().frame();
  tap(420, startButtonY);
  int stillFrames = 0;
  while (now() < kLimitMs && !engine::stopRequested()) {
    const LevelAttempt& attempt = *game.attempt;
    if (judged && (attempt.win || attempt.lost) && trace_.decidedMs < 0) {
      // Decided in the frame just run.
      trace_.decidedMs = now() - engine::kFrameMs;
      beforeDecision_ = false;
    }
    if (judged && attempt.outcomeShown) {
      trace_.result = attempt.win && !attempt.lost ? "COMPLETE" : "TRY AGAIN";
      break;
    }
    if (!judged && (stillFrames >= 30 || trace_.strikes.size() >= trace_.men.size())) break;
    frames(1);
    step();
    stillFrames = physics.anyMoving(1, 5) ? 0 : stillFrames + 1;
  }
  trace_.endMs = now();
  watch = {};
}

// Each strike's striking piece: the one whose contact with the man came first.
void Tracer::nameStrikers() {
  for (TracedStrike& strike : trace_.strikes) {
    auto hit = firstHit_.find(strike.man);
    if (hit != firstHit_.end()) strike.piece = hit->second.piece, strike.blast = hit->second.blast;
  }
}

// The closest pass of each man never struck.
void Tracer::keepClosestPasses() {
  for (const TracedMan& man : trace_.men) {
    const bool struck = std::any_of(trace_.strikes.begin(), trace_.strikes.end(),
                                    [&](const TracedStrike& s) { return s.man == man.index; });
    auto pass = closest_.find(man.index);
    if (!struck && pass != closest_.end()) trace_.closest.push_back(pass->second);
  }
}

nlohmann::json pointJson(const TracePoint& p) { return {p.x, p.y}; }
TracePoint pointFrom(const nlohmann::json& j) { return {j.at(0).get<double>(), j.at(1).get<double>()}; }

}  // namespace

std::string TracedPiece::name() const { return kind == "wall" ? "wall" : kind + " " + std::to_string(index); }

nlohmann::json toJson(const Trace& t) {
  nlohmann::json j = {{"problem", t.problem}, {"result", t.result}, {"decidedMs", t.decidedMs},
                      {"endMs", t.endMs},     {"gravity", t.gravity}};
  for (const TracedPiece& p : t.pieces) {
    nlohmann::json outline = nlohmann::json::array();
    for (const auto& q : p.outline) outline.push_back(pointJson(q));
    j["pieces"].push_back({{"kind", p.kind}, {"index", p.index}, {"dynamic", p.dynamic}, {"strikes", p.strikes},
                           {"round", p.round}, {"radius", p.radius}, {"gravityScale", p.gravityScale},
                           {"centre", pointJson(p.centre)}, {"outline", outline}, {"power", p.power},
                           {"anchor", pointJson(p.anchor)}});
  }
  for (const TracedMan& m : t.men) j["men"].push_back({m.index, m.x, m.y, m.small});
  for (const Episode& e : t.episodes) {
    j["episodes"].push_back({e.piece, e.ms, e.cause, e.restsOn, pointJson(e.from), pointJson(e.to), e.toMs});
  }
  for (const Touch& x : t.touches) j["touches"].push_back({x.a, x.b, x.ms});
  for (const TracedStrike& s : t.strikes) j["strikes"].push_back({s.man, s.ms, s.piece, s.blast});
  for (const Pass& p : t.closest) j["closest"].push_back({p.man, p.piece, p.gap, p.ms});
  return j;
}

Trace traceFromJson(const nlohmann::json& j) {
  Trace t;
  t.problem = j.value("problem", "");
  t.result = j.value("result", "");
  t.decidedMs = j.value("decidedMs", -1.0);
  t.endMs = j.value("endMs", 0.0);
  t.gravity = j.value("gravity", 270.0);
  auto list = [&j](const char* key) { return j.contains(key) ? j[key] : nlohmann::json::array(); };
  for (const auto& p : list("pieces")) {
    TracedPiece piece{.kind = p["kind"], .index = p["index"], .dynamic = p["dynamic"], .strikes = p["strikes"],
                      .round = p["round"], .radius = p["radius"], .gravityScale = p["gravityScale"],
                      .centre = pointFrom(p["centre"])};
    for (const auto& q : p["outline"]) piece.outline.push_back(pointFrom(q));
    piece.power = p["power"];
    piece.anchor = pointFrom(p["anchor"]);
    t.pieces.push_back(std::move(piece));
  }
  for (const auto& m : list("men")) t.men.push_back({m[0], m[1], m[2], m[3]});
  for (const auto& e : list("episodes")) {
    t.episodes.push_back({e[0], e[1], e[2], e[3], pointFrom(e[4]), pointFrom(e[5]), e[6]});
  }
  for (const auto& x : list("touches")) t.touches.push_back({x[0], x[1], x[2]});
  for (const auto& s : list("strikes")) t.strikes.push_back({s[0], s[1], s[2], s[3]});
  for (const auto& p : list("closest")) t.closest.push_back({p[0], p[1], p[2], p[3]});
  return t;
}

namespace {

// A worker watches the runs it takes and writes each trace as a line of
// JSON, behind its job's number, to its own pipe.
[[noreturn]] void watchInWorker(NextJob& next, const std::vector<TraceJob>& jobs,
                                const std::filesystem::path& resources, int fd) {
  std::string openError;
  auto tracer = Tracer::open(resources, &openError);
  for (std::size_t i = next.take(); i < jobs.size() && !engine::stopRequested(); i = next.take()) {
    Trace trace;
    if (tracer) {
      trace = tracer->run(jobs[i]);
    } else {
      trace.problem = openError;
    }
    const std::string line = std::to_string(i) + " " + toJson(trace).dump() + "\n";
    for (std::size_t at = 0; at < line.size();) {
      const ssize_t n = ::write(fd, line.data() + at, line.size() - at);
      if (n <= 0) ::_exit(1);
      at += static_cast<std::size_t>(n);
    }
  }
  tracer.reset();
  ::_exit(0);
}

// Everything each worker wrote to its pipe, until it closed it, read as the
// pipes fill: a worker whose pipe is full waits until it is read, so reading
// one pipe to its end before the next would stall every other worker.
std::vector<std::string> readEach(const std::vector<int>& fds) {
  std::vector<std::string> texts(fds.size());
  std::vector<pollfd> polled;
  for (int fd : fds) polled.push_back({fd, POLLIN, 0});
  char buffer[65536];
  for (std::size_t open = fds.size(); open > 0;) {
    if (::poll(polled.data(), polled.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (std::size_t k = 0; k < polled.size(); ++k) {
      if (polled[k].fd < 0 || polled[k].revents == 0) continue;
      const ssize_t n = ::read(polled[k].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n > 0) {
        texts[k].append(buffer, static_cast<std::size_t>(n));
        continue;
      }
      polled[k].fd = -1;  // closed (or failed): poll passes over it from now on
      --open;
    }
  }
  return texts;
}

// The traces of a worker's lines, each into its job's place.
void takeTraces(const std::string& text, std::vector<Trace>& out, std::vector<bool>& got) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const std::size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    const std::size_t i = std::stoul(line.substr(0, space));
    const auto json = nlohmann::json::parse(line.substr(space + 1), nullptr, false);
    if (i >= out.size() || json.is_discarded()) continue;
    out[i] = traceFromJson(json);
    got[i] = true;
  }
}

}  // namespace

std::vector<Trace> traceRuns(const std::vector<TraceJob>& jobs, const std::filesystem::path& resources, int workers,
                             std::string* error) {
  std::vector<Trace> out(jobs.size());
  workers = std::max(1, std::min<int>(workers, static_cast<int>(jobs.size())));
  if (workers == 1) {
    auto tracer = Tracer::open(resources, error);
    if (!tracer) return {};
    for (std::size_t i = 0; i < jobs.size() && !engine::stopRequested(); ++i) out[i] = tracer->run(jobs[i]);
    return out;
  }
  NextJob next;
  if (!next.ok()) {
    *error = std::string("cannot share memory with the workers: ") + std::strerror(errno);
    return {};
  }
  std::vector<pid_t> children;
  std::vector<int> fds;
  for (int w = 0; w < workers; ++w) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
      *error = std::string("cannot open a pipe to a worker: ") + std::strerror(errno);
      break;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(pipeEnds[0]);
      for (int fd : fds) ::close(fd);
      watchInWorker(next, jobs, resources, pipeEnds[1]);
    }
    ::close(pipeEnds[1]);
    if (pid < 0) {
      ::close(pipeEnds[0]);
      *error = std::string("cannot start a worker: ") + std::strerror(errno);
      break;
    }
    children.push_back(pid);
    fds.push_back(pipeEnds[0]);
  }
  const std::vector<std::string> texts = readEach(fds);
  std::vector<bool> got(jobs.size(), false);
  bool ok = error->empty();
  for (std::size_t c = 0; c < children.size(); ++c) {
    ::close(fds[c]);
    int status = 0;
    ::waitpid(children[c], &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ok = false, *error = "a worker stopped before its runs were watched";
    takeTraces(texts[c], out, got);
  }
  if (engine::stopRequested()) ok = false, *error = "stopped by a signal before every run was watched";
  if (ok && std::find(got.begin(), got.end(), false) != got.end()) ok = false, *error = "a run was never watched";
  if (!ok) return {};
  return out;
}

}  // namespace vimbrel::levels
