// One run of a level watched piece by piece, for the measures of what a
// thinking player meets: where every piece stands as built, when each piece
// starts to move and what set it moving, which pieces touch, which piece
// strikes each man, and how close the striking pieces come to the men they
// never strike. The run is played as a player plays it (enter the level,
// touch the men, press start), on a headless game of its own, so that the
// watching cannot change what the tool's other runs see.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "top/forecast_runner.h"

namespace vimbrel::levels {

struct TracePoint {
  double x = 0, y = 0;
  bool operator==(const TracePoint&) const = default;
};

/// A piece as built: a design piece ("circle 1"), or a wall.
struct TracedPiece {
  std::string kind;  // a design kind, or "wall"
  int index = 0;     // its placement record (0 for a wall)
  bool dynamic = false;  // moved by the physics, or by a piston's stroke
  bool strikes = false;  // of the kind that strikes men
  bool round = false;    // a circle: centre and radius; otherwise `outline`
  double radius = 0;
  double gravityScale = 1;
  TracePoint centre;
  std::vector<TracePoint> outline;  // a polygon in content units, as built
  double power = 0;                 // a piston's
  TracePoint anchor;                // a wrecking ball's pivot
  std::string name() const;
};

struct TracedMan {
  int index = 0;
  double x = 0, y = 0;
  bool small = false;
};

/// A piece going from rest to moving: when, what touched it then (its
/// cause: another piece's index in the pieces, or -1 when it moved by
/// itself), and its first motion (where it was, and where it was a quarter
/// second later or when it first met another piece).
struct Episode {
  int piece = -1;
  double ms = 0;
  int cause = -1;
  int restsOn = -1;  // the resting piece it touched when it began (a surface)
  TracePoint from, to;
  double toMs = 0;
};

/// The first time two pieces began to touch.
struct Touch {
  int a = -1, b = -1;  // a < b
  double ms = 0;
};

struct TracedStrike {
  int man = 0;
  double ms = 0;
  int piece = -1;      // the striking piece (a blast's fragment counts as its barrel)
  bool blast = false;  // struck by a fragment of the barrel's blast
};

/// How close a striking piece came to a man: the gap from the piece's edge
/// to the man's body, before the run was decided.
struct Pass {
  int man = 0;
  int piece = -1;
  double gap = 0;
  double ms = 0;
};

struct Trace {
  std::string problem;  // why the run could not be watched
  std::string result;   // "COMPLETE", "TRY AGAIN", or empty
  double decidedMs = -1;  // when the outcome became certain (-1: never)
  double endMs = 0;
  double gravity = 270;  // units per second squared, downwards
  std::vector<TracedPiece> pieces;
  std::vector<TracedMan> men;
  std::vector<Episode> episodes;
  std::vector<Touch> touches;
  std::vector<TracedStrike> strikes;
  std::vector<Pass> closest;  // per man never struck: the closest pass
};

nlohmann::json toJson(const Trace& trace);
Trace traceFromJson(const nlohmann::json& json);

struct TraceJob {
  const nlohmann::json* record = nullptr;  // must outlive the call
  int level = 1;
  Forecast forecast;  // empty: nobody chosen, nothing judged
};

/// Watches every job's run, on up to `workers` processes; the traces come
/// back in the order of the jobs, the same whatever the number of workers.
std::vector<Trace> traceRuns(const std::vector<TraceJob>& jobs, const std::filesystem::path& resources, int workers,
                             std::string* error);

}  // namespace vimbrel::levels
