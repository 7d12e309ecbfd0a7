#include "measure.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <set>

#include "play/level_catalogue.h"
#include "play/level_design.h"
#include "top/forecast_judge.h"

namespace vimbrel::levels {
namespace {

constexpr double kLimitMs = 20000;
// Beyond this many men, forecasts of every count are too many to list.
constexpr std::size_t kMaxMenForEveryCount = 9;
constexpr double kNudge = 1;

using ManSet = std::set<int>;

bool won(const Attempt& a) { return a.chosen && a.result == "COMPLETE"; }

std::vector<std::string> kindsOf(const nlohmann::json& record) {
  std::vector<std::string> out;
  for (const PiecePlace& p : piecesOf(record)) {
    if (std::find(out.begin(), out.end(), p.kind) == out.end()) out.push_back(p.kind);
  }
  return out;
}

void shift(nlohmann::json& placement, const char* key, double by) {
  if (placement.contains(key) && placement[key].is_number()) placement[key] = placement[key].get<double>() + by;
}

// The record with one piece moved by (dx, dy).
nlohmann::json nudged(const nlohmann::json& record, const PiecePlace& piece, double dx, double dy) {
  nlohmann::json copy = record;
  nlohmann::json* placement = placementRecord(copy, piece.kind, piece.index);
  if (!placement) return copy;
  for (const PlaceKeys& keys : placeKeys(piece.kind)) shift(*placement, keys.x, dx), shift(*placement, keys.y, dy);
  return copy;
}

// When a man of the set first stops being a bystander: a moving piece that
// his marker would stop touched him.
double firstBlock(const Attempt& run, const ManSet& men) {
  double first = std::numeric_limits<double>::infinity();
  for (const Strike& b : run.blocked) {
    if (men.count(b.man)) first = std::min(first, b.ms);
  }
  return first;
}

// One level as it goes through the phases.
struct Work {
  LevelMeasure m;
  const nlohmann::json* record = nullptr;
  std::vector<Forecast> forecasts;
  std::size_t baseJob = 0;
  std::map<ManSet, std::size_t> setJobs;       // runs with a set of men chosen
  std::vector<std::optional<ManSet>> ownRun;   // per forecast: the set run that judges it
  std::vector<Verdict> predicted;              // per forecast
  std::vector<std::pair<std::size_t, std::size_t>> checks;  // forecast, job
  std::size_t answerJob = 0, restJob = 0;
  std::vector<std::pair<std::string, std::size_t>> nudgeJobs;  // description, job
  std::vector<Strike> answerStrikes;  // as the game struck them, until the answer was decided
};

// The measures of thinking, from each level's answer watched as it runs (with
// no answer, the run with nobody chosen); the naive forecasters judged
// against every winning forecast.
bool addThinking(std::vector<LevelMeasure>& out, const std::vector<Work>& work, Pool& pool, std::string* error) {
  std::vector<TraceJob> jobs;
  std::vector<std::size_t> of;  // the measure of each job
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (!out[i].problem.empty()) continue;
    jobs.push_back({work[i].record, out[i].level, out[i].answerRecorded ? *out[i].answer : Forecast{}});
    of.push_back(i);
  }
  if (jobs.empty()) return true;
  const std::vector<Trace> traces = traceRuns(jobs, pool.resources(), pool.workers(), error);
  if (traces.empty()) return false;
  for (std::size_t k = 0; k < jobs.size(); ++k) {
    LevelMeasure& m = out[of[k]];
    const Trace& trace = traces[k];
    // The watched run is the game's own: the same men struck at the same moments.
    const auto& game = work[of[k]].answerStrikes;
    for (std::size_t s = 0; s < game.size() && !jobs[k].forecast.empty() && trace.problem.empty(); ++s) {
      if (s >= trace.strikes.size() || trace.strikes[s].man != game[s].man || trace.strikes[s].ms != game[s].ms) {
        m.disagreements.push_back("the watched run of the answer strikes otherwise than the game's");
        break;
      }
    }
    m.thinking = thinkingOf(trace, jobs[k].forecast, m.toSelect);
    m.thinking.heights = menHeights(*jobs[k].record);
    if (!m.thinking.measured) continue;
    m.thinking.guesses = naiveForecasts(trace);
    judgeGuesses(m.thinking.guesses, m.countHidden ? m.everyWinner : m.winners, m.toSelect, m.countHidden);
    for (const NaiveGuess& g : m.thinking.guesses) {
      if (g.wins) m.thinking.guessedBy.push_back(g.name);
    }
  }
  return true;
}

// One round of attempts played on the pool's workers, each job pointing at
// the design record it plays.
struct Round {
  std::vector<Job> jobs;
  std::vector<Attempt> results;  // in the order of the jobs, once played

  std::size_t add(const nlohmann::json* record, int level, Forecast forecast, PlayOptions play) {
    jobs.push_back({record, level, std::move(forecast), play});
    return jobs.size() - 1;
  }
  bool play(Pool& pool, std::string* error) { return jobs.empty() || pool.play(jobs, results, error); }
};

const PlayOptions kDecide{.limitMs = kLimitMs, .untilDecided = true};

// The runs the forecasts are judged from need nothing after every forecast
// is decided: its last man struck, or the end rule's quiet time.
PlayOptions judgedRecord(std::size_t strikes) {
  return {.limitMs = kLimitMs, .recordOnly = true, .untilStrikes = strikes, .untilQuiet = true};
}

// 1. What the level asks and builds, and its physics with nobody chosen.
void startLevel(Work& w, const Subject& subject, const MeasureOptions& options, Round& base) {
  w.m.level = subject.level;
  const LevelInfo info = levelInfo(subject.level);
  w.m.toSelect = info.toSelect;
  w.m.countHidden = info.hidesMenCount;
  w.record = subject.record;
  if (!w.record) {
    w.m.problem = "there is no design record \"level" + std::to_string(info.record) + "\"";
    return;
  }
  const std::vector<int> men = menOf(*w.record);
  w.m.men = static_cast<int>(men.size());
  w.m.kinds = kindsOf(*w.record);
  if (men.size() > static_cast<std::size_t>(kMaxMen)) {
    w.m.problem = "more than " + std::to_string(kMaxMen) + " men";
    return;
  }
  w.forecasts = everyForecast(men, info.toSelect, w.m.countHidden);
  std::size_t longest = 0;
  for (const Forecast& f : w.forecasts) longest = std::max(longest, f.size());
  if (!options.exact) w.baseJob = base.add(w.record, w.m.level, {}, judgedRecord(longest));
}

// 2. Forecasts whose chosen men would stop a piece before their verdict get a run of their own.
void askOwnRuns(Work& w, const Round& base, Round& sets) {
  const Attempt& run = base.results[w.baseJob];
  w.ownRun.resize(w.forecasts.size());
  for (std::size_t f = 0; f < w.forecasts.size(); ++f) {
    const ManSet set(w.forecasts[f].begin(), w.forecasts[f].end());
    const Verdict v = judgeForecast(run.strikes, w.forecasts[f], w.m.toSelect, w.m.countHidden);
    if (firstBlock(run, set) > v.ms) continue;
    w.ownRun[f] = set;
    if (!w.setJobs.count(set)) {
      w.setJobs[set] = sets.add(w.record, w.m.level, Forecast(set.begin(), set.end()), judgedRecord(set.size()));
    }
  }
}

// 3a. Predictions; the winners and a sample of the losers (every forecast,
//     exact) played through the game.
void predictAndCheck(Work& w, const Round& base, const Round& sets, const MeasureOptions& options, Round& checks) {
  const std::size_t n = w.forecasts.size();
  w.predicted.resize(n);
  auto check = [&](std::size_t f) { w.checks.push_back({f, checks.add(w.record, w.m.level, w.forecasts[f], kDecide)}); };
  if (options.exact) {
    for (std::size_t f = 0; f < n; ++f) check(f);
    return;
  }
  std::vector<std::size_t> losers;
  for (std::size_t f = 0; f < n; ++f) {
    const Attempt& run = w.ownRun[f] ? sets.results[w.setJobs.at(*w.ownRun[f])] : base.results[w.baseJob];
    w.predicted[f] = judgeForecast(run.strikes, w.forecasts[f], w.m.toSelect, w.m.countHidden);
    if (w.predicted[f].won) {
      check(f);
    } else {
      losers.push_back(f);
    }
  }
  const std::size_t sample = std::min(options.loserSample, losers.size());
  for (std::size_t k = 0; k < sample; ++k) check(losers[k * losers.size() / sample]);
}

// 3b. The recorded answer while the judged run wins it, else the shortest
//     predicted winner, the quickest of them, stands in.
void chooseAnswer(Work& w, const MeasureOptions& options) {
  w.m.answer = recordedAnswer(*w.record);
  if (w.m.answer && !options.exact) {
    // A recorded answer the judged run loses is stale: the level is measured by its winner instead.
    const auto at = std::find(w.forecasts.begin(), w.forecasts.end(), *w.m.answer);
    if (at == w.forecasts.end() || !w.predicted[static_cast<std::size_t>(at - w.forecasts.begin())].won) {
      w.m.staleAnswer = w.m.answer;
      w.m.answer.reset();
    }
  }
  w.m.answerRecorded = w.m.answer.has_value();
  if (w.m.answer) return;
  std::pair<std::size_t, double> best{std::numeric_limits<std::size_t>::max(), 0};
  for (std::size_t f = 0; f < w.forecasts.size(); ++f) {
    const Verdict& v = w.predicted[f];
    const std::pair<std::size_t, double> it{w.forecasts[f].size(), v.ms};
    if (v.won && it < best) {
      best = it;
      w.m.answer = w.forecasts[f];
    }
  }
}

// 3c. The answer played through the game, until it rests, and with every
//     piece nudged by one unit in each of eight directions.
void askAnswerRuns(Work& w, const MeasureOptions& options, std::deque<nlohmann::json>& nudgedRecords, Round& checks) {
  // The answer's play through the game is already asked for when it is a predicted winner.
  const auto checked = std::find_if(w.checks.begin(), w.checks.end(),
                                    [&](const auto& check) { return w.forecasts[check.first] == *w.m.answer; });
  w.answerJob = checked != w.checks.end() ? checked->second : checks.add(w.record, w.m.level, *w.m.answer, kDecide);
  if (options.rest) {
    w.restJob = checks.add(w.record, w.m.level, *w.m.answer,
                           {.limitMs = kLimitMs, .recordOnly = true, .untilRest = true});
  }
  if (!options.fairness) return;
  static const double kDiagonal = std::sqrt(0.5);
  const double directions[8][2] = {{1, 0},          {kDiagonal, kDiagonal}, {0, 1},  {-kDiagonal, kDiagonal},
                                   {-1, 0},         {-kDiagonal, -kDiagonal}, {0, -1}, {kDiagonal, -kDiagonal}};
  static const char* kNames[8] = {"right", "down right", "down", "down left", "left", "up left", "up", "up right"};
  for (const PiecePlace& piece : piecesOf(*w.record)) {
    for (int d = 0; d < 8; ++d) {
      nudgedRecords.push_back(nudged(*w.record, piece, kNudge * directions[d][0], kNudge * directions[d][1]));
      const std::string name = piece.kind + " " + std::to_string(piece.index) + " " + kNames[d];
      w.nudgeJobs.push_back({name, checks.add(&nudgedRecords.back(), w.m.level, *w.m.answer, kDecide)});
    }
  }
}

// 4a. What the game said of the forecasts counts: the wins and the winners.
void countForecasts(Work& w, const Round& checks, const MeasureOptions& options) {
  LevelMeasure& m = w.m;
  std::vector<std::optional<bool>> exact(w.forecasts.size());
  for (const auto& [f, job] : w.checks) {
    exact[f] = won(checks.results[job]);
    ++m.verified;
    if (!options.exact && *exact[f] != w.predicted[f].won) {
      m.disagreements.push_back(describe(w.forecasts[f]) + (w.predicted[f].won ? ": judged a win, the game lost it"
                                                                              : ": judged a loss, the game won it"));
    }
  }
  // Up to level 54 the player chooses exactly the asked number; from 55,
  // with the count hidden, any number from it up (every forecast listed).
  std::vector<std::pair<std::pair<std::size_t, double>, Forecast>> winners;
  for (std::size_t f = 0; f < w.forecasts.size(); ++f) {
    const bool win = exact[f].value_or(w.predicted[f].won);
    const std::size_t size = w.forecasts[f].size();
    const bool asked = m.countHidden ? size >= static_cast<std::size_t>(m.toSelect)
                                     : size == static_cast<std::size_t>(m.toSelect);
    ++m.forecasts;
    if (asked) ++m.askedForecasts;
    if (!win) continue;
    ++m.wins;
    m.everyWinner.push_back(w.forecasts[f]);
    if (!asked) continue;
    ++m.askedWins;
    winners.push_back({{size, w.predicted[f].ms}, w.forecasts[f]});
  }
  // The shortest first, the quickest of a length first.
  std::stable_sort(winners.begin(), winners.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [key, f] : winners) m.winners.push_back(f);
  m.winRate = m.askedForecasts ? static_cast<double>(m.askedWins) / static_cast<double>(m.askedForecasts) : 0;
}

// 4b. The answer's figures: when it is decided, when everything rests, fairness.
void countAnswer(Work& w, const Round& checks, const MeasureOptions& options) {
  LevelMeasure& m = w.m;
  const Attempt& a = checks.results[w.answerJob];
  w.answerStrikes = a.strikes;
  if (won(a)) m.decideMs = a.ms;
  if (m.answerRecorded && !won(a)) m.staleAnswer = m.answer;  // the game loses it
  if (options.rest) m.restMs = checks.results[w.restJob].restMs;
  for (const auto& [name, job] : w.nudgeJobs) {
    ++m.nudges;
    if (won(checks.results[job])) {
      ++m.nudgesWon;
    } else {
      m.unfair.push_back(name);
    }
  }
  m.fairness = m.nudges ? static_cast<double>(m.nudgesWon) / static_cast<double>(m.nudges) : 0;
}

}  // namespace

std::vector<Forecast> everyForecast(const std::vector<int>& men, int toSelect, bool countHidden) {
  std::vector<Forecast> out = forecastsOf(men, static_cast<std::size_t>(toSelect));
  if (!countHidden || men.size() > kMaxMenForEveryCount) return out;
  // Fewer men than asked never win: the count is hidden, not lowered.
  for (std::size_t count = static_cast<std::size_t>(toSelect) + 1; count <= men.size(); ++count) {
    auto more = forecastsOf(men, count);
    out.insert(out.end(), more.begin(), more.end());
  }
  return out;
}

std::string describe(const Forecast& forecast) {
  std::string out;
  for (int man : forecast) out += (out.empty() ? "man " : ", man ") + std::to_string(man);
  return out.empty() ? "(no men)" : out;
}

std::optional<Forecast> recordedAnswer(const nlohmann::json& record) {
  if (!record.is_object() || !record.contains("answer") || !record["answer"].is_object()) return std::nullopt;
  const auto& list = record["answer"].value("forecast", nlohmann::json());
  if (!list.is_array() || list.empty()) return std::nullopt;
  const std::vector<int> men = menOf(record);
  Forecast out;
  for (const auto& man : list) {
    if (!man.is_number_integer()) return std::nullopt;
    const int index = wholeNumber(man);
    if (std::find(men.begin(), men.end(), index) == men.end()) return std::nullopt;
    if (std::find(out.begin(), out.end(), index) != out.end()) return std::nullopt;
    out.push_back(index);
  }
  return out;
}

std::vector<LevelMeasure> measureLevels(const Designs& designs, const std::vector<int>& levels, Pool& pool,
                                        const MeasureOptions& options, std::string* error) {
  std::vector<Subject> subjects;
  for (int level : levels) subjects.push_back({level, designs.recordOf(level)});
  return measureSubjects(subjects, pool, options, error);
}

std::vector<LevelMeasure> measureSubjects(const std::vector<Subject>& subjects, Pool& pool,
                                          const MeasureOptions& options, std::string* error) {
  std::vector<Work> work(subjects.size());
  Round base, sets, checks;
  std::deque<nlohmann::json> nudgedRecords;  // the checks point into it
  for (std::size_t i = 0; i < subjects.size(); ++i) startLevel(work[i], subjects[i], options, base);
  if (!base.play(pool, error)) return {};
  for (Work& w : work) {
    if (w.m.problem.empty() && !options.exact) askOwnRuns(w, base, sets);
  }
  if (!sets.play(pool, error)) return {};
  for (Work& w : work) {
    if (!w.m.problem.empty()) continue;
    predictAndCheck(w, base, sets, options, checks);
    chooseAnswer(w, options);
    if (w.m.answer) askAnswerRuns(w, options, nudgedRecords, checks);
  }
  if (!checks.play(pool, error)) return {};
  std::vector<LevelMeasure> out;
  for (Work& w : work) {
    if (w.m.problem.empty()) {
      countForecasts(w, checks, options);
      if (w.m.answer) countAnswer(w, checks, options);
    }
    out.push_back(std::move(w.m));
  }
  if (options.thinking && !addThinking(out, work, pool, error)) return {};
  return out;
}

std::string staleAnswerWords(const LevelMeasure& m) {
  if (!m.staleAnswer) return {};
  std::string now;
  for (const Forecast& f : m.winners) now += (now.empty() ? "" : "; ") + describe(f);
  return "the recorded answer (" + describe(*m.staleAnswer) + ") no longer wins; winning now: " +
         (now.empty() ? std::string("none") : now) + "; run vimbrel-levels record --levels " + std::to_string(m.level);
}

nlohmann::json toJson(const LevelMeasure& m) {
  nlohmann::json j = {{"level", m.level}, {"toSelect", m.toSelect}, {"countHidden", m.countHidden}, {"men", m.men}};
  if (!m.problem.empty()) {
    j["problem"] = m.problem;
    return j;
  }
  j["forecasts"] = m.forecasts;
  j["wins"] = m.wins;
  j["askedForecasts"] = m.askedForecasts;
  j["askedWins"] = m.askedWins;
  j["winRate"] = m.winRate;
  j["winners"] = m.winners;
  j["answer"] = m.answer ? nlohmann::json(*m.answer) : nlohmann::json();
  j["answerRecorded"] = m.answerRecorded;
  if (m.staleAnswer) {
    j["staleAnswer"] = *m.staleAnswer;
    j["stale"] = staleAnswerWords(m);
  }
  j["decideMs"] = m.decideMs ? nlohmann::json(*m.decideMs) : nlohmann::json();
  j["restMs"] = m.restMs ? nlohmann::json(*m.restMs) : nlohmann::json();
  j["nudges"] = m.nudges;
  j["nudgesWon"] = m.nudgesWon;
  j["fairness"] = m.fairness;
  j["unfair"] = m.unfair;
  j["kinds"] = m.kinds;
  j["verified"] = m.verified;
  j["disagreements"] = m.disagreements;
  j["thinking"] = toJson(m.thinking);
  return j;
}

}  // namespace vimbrel::levels
