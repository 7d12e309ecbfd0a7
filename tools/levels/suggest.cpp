// Suggestions: random small variations of a level (a piece moved, a piece
// resized, a decoy man added), kept when exactly one forecast of the asked
// number of men wins and the answer stays fair. Printed as design records
// for a designer to look at and curate; nothing is written.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "play/level_design.h"
#include "play/piece_kinds.h"
#include "workbench.h"

namespace vimbrel::levels {
namespace {

constexpr double kFairEnough = 0.9;
// The play area inside the walls.
constexpr double kLeft = 18.5, kRight = 461.5, kTop = 77.5, kFloor = 339.5;
constexpr double kManHalfHeight = 30, kManSpacing = 32;

// The placement record of a piece the build places (so it has one).
nlohmann::json& placementOf(nlohmann::json& record, const PiecePlace& piece) {
  return *placementRecord(record, piece.kind, piece.index);
}

double clampTo(double v, double low, double high) { return std::max(low, std::min(high, v)); }

class Mutator {
 public:
  explicit Mutator(unsigned seed) : random_(seed) {}

  // One change; a description of it, or empty when none could be made.
  std::string change(nlohmann::json& record) {
    switch (pick(3)) {
      case 0: return move(record);
      case 1: return resize(record);
      default: return addDecoy(record);
    }
  }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  double between(double low, double high) { return std::uniform_real_distribution<double>(low, high)(random_); }

  std::string move(nlohmann::json& record) {
    const auto pieces = piecesOf(record);
    if (pieces.empty()) return {};
    const PiecePlace& p = pieces[static_cast<std::size_t>(pick(static_cast<int>(pieces.size())))];
    nlohmann::json& placement = placementOf(record, p);
    const double dx = std::round(between(-20, 20)), dy = isKind(p.kind, Kind::Man) ? 0 : std::round(between(-20, 20));
    auto shift = [&](const char* xKey, const char* yKey) {
      if (!placement.contains(xKey) || !placement[xKey].is_number()) return;
      placement[xKey] = clampTo(placement[xKey].get<double>() + dx, kLeft + 10, kRight - 10);
      if (placement.contains(yKey) && placement[yKey].is_number()) {
        placement[yKey] = clampTo(placement[yKey].get<double>() + dy, kTop + 10, kFloor - 5);
      }
    };
    for (const PlaceKeys& keys : placeKeys(p.kind)) shift(keys.x, keys.y);
    return "moved " + p.kind + " " + std::to_string(p.index) + " by (" + std::to_string(static_cast<int>(dx)) +
           ", " + std::to_string(static_cast<int>(dy)) + ")";
  }

  std::string resize(nlohmann::json& record) {
    std::vector<PiecePlace> sized;
    for (const PiecePlace& p : piecesOf(record)) {
      if (!isKind(p.kind, Kind::Man) && placementOf(record, p).contains("width")) sized.push_back(p);
    }
    if (sized.empty()) return {};
    const PiecePlace& p = sized[static_cast<std::size_t>(pick(static_cast<int>(sized.size())))];
    nlohmann::json& placement = placementOf(record, p);
    const double factor = between(0.8, 1.25);
    for (const char* key : {"width", "height"}) {
      if (placement.contains(key) && placement[key].is_number()) {
        placement[key] = std::max(2.0, std::round(placement[key].get<double>() * factor));
      }
    }
    return "resized " + p.kind + " " + std::to_string(p.index);
  }

  // A man on the floor where he stands clear of the others.
  std::string addDecoy(nlohmann::json& record) {
    auto& men = record["manInt"];
    if (!men.is_array()) return {};
    for (int attempt = 0; attempt < 20; ++attempt) {
      const double x = std::round(between(60, kRight - 20));
      const bool clear = std::none_of(men.begin(), men.end(), [x](const nlohmann::json& m) {
        return m.is_object() && std::abs(m.value("xposition", -100.0) - x) < kManSpacing &&
               m.value("yposition", 0.0) > kFloor - 2 * kManHalfHeight - 10;
      });
      if (!clear) continue;
      men.push_back({{"xposition", x}, {"yposition", kFloor - kManHalfHeight}, {"scale", 1}, {"order", 1}});
      record["manCount"] = men.size();
      return "added a man at x " + std::to_string(static_cast<int>(x));
    }
    return {};
  }

  std::mt19937 random_;
};

}  // namespace

int Workbench::suggest(int level, int tries) {
  const nlohmann::json* original = designs_.recordOf(level);
  if (!original) {
    std::fprintf(stderr, "vimbrel-levels: there is no design for level %d in %s\n", level,
                 settings_.designSource.string().c_str());
    return 2;
  }
  std::vector<nlohmann::json> variants;
  std::vector<std::string> changes;
  Mutator mutator(static_cast<unsigned>(level));
  for (int t = 0; t < tries; ++t) {
    nlohmann::json variant = *original;
    variant.erase("answer");  // the variant's own winner stands in
    std::string what;
    const int steps = 1 + t % 3;
    for (int s = 0; s < steps; ++s) {
      const std::string one = mutator.change(variant);
      if (!one.empty()) what += (what.empty() ? "" : "; ") + one;
    }
    if (what.empty()) continue;
    variants.push_back(std::move(variant));
    changes.push_back(what);
  }
  std::vector<Subject> subjects;
  for (const auto& v : variants) subjects.push_back({level, &v});
  MeasureOptions options;
  options.exact = settings_.exact;
  std::string error;
  const auto measures = measureSubjects(subjects, pool_, options, &error);
  if (measures.empty() && !variants.empty()) {
    std::fprintf(stderr, "vimbrel-levels: %s\n", error.c_str());
    return 2;
  }
  int kept = 0;
  for (std::size_t i = 0; i < measures.size(); ++i) {
    const LevelMeasure& m = measures[i];
    // One winner of the asked number: with the count hidden, the longer
    // forecasts that add the men struck next in their turn win too.
    const auto ofTheAskedNumber = std::count_if(m.winners.begin(), m.winners.end(), [&m](const Forecast& f) {
      return f.size() == static_cast<std::size_t>(m.toSelect);
    });
    if (!m.problem.empty() || ofTheAskedNumber != 1 || m.fairness < kFairEnough || !m.disagreements.empty()) continue;
    ++kept;
    std::printf("# level %d, suggestion %d: %s\n#   one winner of %zu (%s), fair %.0f%%, decides %.1f s\n", level, kept,
                changes[i].c_str(), m.askedForecasts, describe(m.winners.front()).c_str(), m.fairness * 100,
                m.decideMs.value_or(0) / 1000);
    std::printf("%s\n", variants[i].dump().c_str());
  }
  std::printf("# %d of %zu variations of level %d kept\n", kept, variants.size(), level);
  return 0;
}

}  // namespace vimbrel::levels
