/*
 * Runs the level tool's commands: plays forecasts through the pool, either directly as jobs or by
 * way of measureLevels, and prints what came of them. Results go to stdout and pool or measuring
 * errors to stderr, so stdout can be redirected into a document. The exit codes share one scheme:
 * 0 for good, 1 when a level fails the question asked, 2 when the work could not be done.
 * Recording writes a forecast, its strikes and its deciding time into the design record, and
 * replaying compares a fresh run with exactly those three. The helpers above the class hold the
 * limits a level is judged by and the stage summaries that both the measure and table outputs use.
 */
#include "workbench.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "play/level_catalogue.h"
#include "play/level_design.h"
#include "play/piece_kinds.h"
#include "thinking_report.h"

namespace vimbrel::levels {
namespace {

// The three limits are inclusive: missed() tests with < and >, so a fairness of exactly 0.9 or a
// decision at exactly 10000 ms still passes.
constexpr double kFairEnough = 0.9;
constexpr double kDecideWithinMs = 10000;
constexpr double kMostAnyLevelPastStage1 = 1.0 / 3;
// The blind-guess win rate a stage's median should not pass.
constexpr double kStageMedian[5] = {0, 1.0 / 2, 1.0 / 6, 1.0 / 15, 1.0 / 30};

// Takes milliseconds and prints seconds to one decimal, so 12340 gives "12.3 s". A time that was
// not reached or not measured prints as "-".
std::string seconds(const std::optional<double>& ms) {
  if (!ms) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", *ms / 1000);
  return text;
}

std::string percent(double share) {
  char text[16];
  std::snprintf(text, sizeof text, "%.0f%%", share * 100);
  return text;
}

std::string joined(const std::vector<std::string>& words, const char* between) {
  std::string out;
  for (const auto& w : words) out += (out.empty() ? "" : between) + w;
  return out;
}

// The figures a level misses, in words; empty when it meets them all.
std::vector<std::string> missed(const LevelMeasure& m) {
  std::vector<std::string> out;
  // A problem is returned alone, ahead of the other tests, so a level that could not be played is
  // not also blamed for figures it never got.
  if (!m.problem.empty()) return {m.problem};
  if (m.staleAnswer) out.push_back(staleAnswerWords(m));
  const int stage = levelInfo(m.level).stage;
  if (m.askedWins == 0) out.push_back("no winning forecast");
  // Stage 1 is exempt from this ceiling; its levels are held only to the stage median.
  if (stage > 1 && m.winRate > kMostAnyLevelPastStage1) out.push_back("win rate above 1/3");
  // With no nudges played there is no fairness to judge, so a run without the fairness measure
  // does not report a miss here.
  if (m.nudges && m.fairness < kFairEnough) out.push_back("fairness below 90%");
  // An answer without a deciding time counts as late too, not as unknown.
  if (m.answer && (!m.decideMs || *m.decideMs > kDecideWithinMs)) out.push_back("decided after 10 s");
  // Equality is a miss as well: a level that asks for 3 men and shows 3 leaves no man out to
  // choose between.
  if (m.men <= m.toSelect) out.push_back("no more men than it asks for");
  if (!m.disagreements.empty()) out.push_back("judged forecasts disagree with the game");
  return out;
}

// The answer of a design record as the replay test checks it.
struct RecordedStrikes {
  Forecast forecast;
  std::vector<int> strikes;
  double decidedMs = 0;
};

// Gives nothing unless the forecast, the strikes and the time are all present and well typed, so
// replay() reports a half-written answer as not recorded instead of comparing against defaults.
std::optional<RecordedStrikes> recordedStrikes(const nlohmann::json& record) {
  auto forecast = recordedAnswer(record);
  if (!forecast) return std::nullopt;
  // Reading a missing key of a const json object is not allowed, so this relies on recordedAnswer
  // having found the answer first; the contains() tests below guard the inner keys in the same
  // way.
  const auto& answer = record["answer"];
  RecordedStrikes out{*forecast, {}, 0};
  if (!answer.contains("strikes") || !answer["strikes"].is_array()) return std::nullopt;
  for (const auto& man : answer["strikes"]) {
    // One entry that is no integer rejects the whole list, because skipping it would leave a
    // shorter list that replay() then compares strike by strike.
    if (!man.is_number_integer()) return std::nullopt;
    out.strikes.push_back(wholeNumber(man));
  }
  if (!answer.contains("decidedMs") || !answer["decidedMs"].is_number()) return std::nullopt;
  out.decidedMs = answer["decidedMs"].get<double>();
  return out;
}

// A stage's figures over the levels measured of it.
struct StageSummary {
  std::size_t levels = 0;
  // The starting values are the ones min and max move away from. A stage in which nothing was
  // nudged therefore keeps a lowest fairness of 1 and prints as 100%.
  double medianRate = 0, lowestFairness = 1, slowestMs = 0;
  std::vector<std::string> missing;  // the levels that miss a figure
};

// A level with a problem is counted and listed as missing a figure, but adds nothing to the
// median, fairness or slowest time, since its figures mean nothing.
StageSummary summarize(const std::vector<LevelMeasure>& results, int stage) {
  StageSummary s;
  std::vector<double> rates;
  for (const LevelMeasure& m : results) {
    if (levelInfo(m.level).stage != stage) continue;
    ++s.levels;
    if (m.problem.empty()) {
      rates.push_back(m.winRate);
      if (m.nudges) s.lowestFairness = std::min(s.lowestFairness, m.fairness);
      // A level without a deciding time leaves the slowest time as it was; the miss shows up in
      // the list of levels instead, if the level has an answer.
      s.slowestMs = std::max(s.slowestMs, m.decideMs.value_or(0));
    }
    if (!missed(m).empty()) s.missing.push_back(std::to_string(m.level));
  }
  s.medianRate = median(rates);
  return s;
}

// Which strike of a winning forecast decides it: the asked number's, or with
// the count hidden the last chosen man's.
std::size_t decidingStrike(int level, const Forecast& forecast) {
  const LevelInfo info = levelInfo(level);
  return info.hidesMenCount ? forecast.size() : static_cast<std::size_t>(info.toSelect);
}

// Keeps only the men, in the order the attempt lists its strikes. That order matters, as replay()
// takes the same men struck in another order for a change.
std::vector<int> strikeOrder(const Attempt& a) {
  std::vector<int> out;
  for (const Strike& s : a.strikes) out.push_back(s.man);
  return out;
}

std::string men(const std::vector<int>& list) {
  std::string out;
  for (int m : list) out += (out.empty() ? "" : ", ") + std::to_string(m);
  return out.empty() ? "nobody" : out;
}

}  // namespace

// Takes its own copy, so sorting leaves the caller's list in order. An empty list gives 0.
double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  // For four values the middle two are at indices 1 and 2: 0.1, 0.2, 0.3, 0.5 give 0.25.
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The settings are moved into settings_ first and the pool is built from that member, which works
// because settings_ is declared before pool_; swapping the two declarations would hand the pool
// unset values. The designs are held by reference and must outlive the workbench.
Workbench::Workbench(Designs& designs, Settings settings)
    : designs_(designs), settings_(std::move(settings)), pool_(settings_.resources, settings_.workers) {}

// An error is printed here but does not discard what was measured. Callers take an empty result as
// the failure and return 2.
std::vector<LevelMeasure> Workbench::measured(const std::vector<int>& levels, bool fairness, bool everyFigure) {
  MeasureOptions options;
  options.fairness = fairness;
  options.thinking = everyFigure;
  options.rest = everyFigure;
  options.exact = settings_.exact;
  std::string error;
  auto out = measureLevels(designs_, levels, pool_, options, &error);
  if (!error.empty()) std::fprintf(stderr, "vimbrel-levels: %s\n", error.c_str());
  return out;
}

// Returns 0 when some forecast wins, 1 when none does, and 2 when the level has no design or the
// pool fails.
int Workbench::solve(int level) {
  const nlohmann::json* record = designs_.recordOf(level);
  if (!record) {
    std::fprintf(stderr, "vimbrel-levels: there is no design for level %d in %s\n", level,
                 settings_.designSource.string().c_str());
    return 2;
  }
  const LevelInfo info = levelInfo(level);
  const std::vector<Forecast> forecasts = everyForecast(menOf(*record), info.toSelect, info.hidesMenCount);
  std::vector<Job> jobs;
  // Results are read back by the job's index, so jobs must keep the order of the forecasts. Each
  // job carries a pointer to the design record, not a copy made here.
  for (const auto& f : forecasts) jobs.push_back({record, level, f, {}});
  std::vector<Attempt> results;
  std::string error;
  if (!pool_.play(jobs, results, &error)) {
    std::fprintf(stderr, "vimbrel-levels: %s\n", error.c_str());
    return 2;
  }
  // Sorts indices instead of the attempts, so that jobs[i] and results[i] still belong together
  // after sorting.
  std::vector<std::size_t> order(jobs.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Winners first, the quickest first; then the rest in the order played.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const bool aw = results[a].result == "COMPLETE", bw = results[b].result == "COMPLETE";
    if (aw != bw) return aw;
    // Two losers compare as equal whatever their times, and the stable sort then leaves them in
    // the order played. Winners at 900 ms and 400 ms swap places.
    return aw && results[a].ms < results[b].ms;
  });
  std::printf("level %d: %zu forecasts, %d to choose\n", level, jobs.size(), info.toSelect);
  int wins = 0;
  for (std::size_t i : order) {
    const Attempt& a = results[i];
    // The choice is tested first, because a forecast that could not be chosen has no outcome worth
    // printing.
    const std::string result = !a.chosen ? "CANNOT CHOOSE" : a.result.empty() ? "NO OUTCOME" : a.result;
    if (a.chosen && a.result == "COMPLETE") ++wins;
    std::printf("  %-13s %7.0f ms  %s  (struck: %s)\n", result.c_str(), a.ms, describe(jobs[i].forecast).c_str(),
                men(strikeOrder(a)).c_str());
  }
  std::printf("level %d: %d winning forecast%s\n", level, wins, wins == 1 ? "" : "s");
  // This is a hint only: a recorded answer that stopped winning does not change the exit code
  // while another forecast wins.
  if (const auto recorded = recordedAnswer(*record)) {
    // The search can come up empty when the recorded forecast is not among those the level now
    // allows; that counts as no longer winning.
    const auto at = std::find_if(order.begin(), order.end(), [&](std::size_t i) { return jobs[i].forecast == *recorded; });
    if (at == order.end() || !results[*at].chosen || results[*at].result != "COMPLETE") {
      std::printf("level %d: the recorded answer (%s) no longer wins; run vimbrel-levels record --levels %d\n", level,
                  describe(*recorded).c_str(), level);
    }
  }
  return wins > 0 ? 0 : 1;
}

// The tests run from worst to mildest, and a level is counted as failing once, by the first that
// applies. Fairness is not measured, as it has no say in whether a level can be won.
int Workbench::check(const std::vector<int>& levels) {
  const auto results = measured(levels, false);
  if (results.empty()) return 2;
  int failing = 0;
  for (const LevelMeasure& m : results) {
    if (!m.problem.empty()) {
      ++failing;
      std::printf("level %2d: CANNOT BE PLAYED: %s\n", m.level, m.problem.c_str());
    } else if (m.winners.empty()) {
      ++failing;
      std::printf("level %2d: NO WINNING FORECAST among %zu\n", m.level, m.forecasts);
    } else if (m.staleAnswer) {
      ++failing;
      std::printf("level %2d: STALE ANSWER: %s\n", m.level, staleAnswerWords(m).c_str());
    } else {
      std::printf("level %2d: ok, won by %s\n", m.level, describe(m.winners.front()).c_str());
    }
    // Disagreements are printed as notes for passing and failing levels alike and do not add to
    // the failures.
    for (const auto& d : m.disagreements) std::printf("level %2d: note: %s\n", m.level, d.c_str());
  }
  std::printf("%zu passed, %d failed\n", results.size() - static_cast<std::size_t>(failing), failing);
  return failing == 0 ? 0 : 1;
}

// Returns 2 if any level had a problem. Missed figures and stage medians are only reported and
// leave the exit code at 0.
int Workbench::measure(const std::vector<int>& levels) {
  const auto results = measured(levels, !settings_.noFairness, true);
  if (results.empty()) return 2;
  bool anyProblem = false;
  for (const LevelMeasure& m : results) {
    anyProblem = anyProblem || !m.problem.empty();
    if (settings_.json) {
      std::printf("%s\n", toJson(m).dump().c_str());
      // In JSON mode the text rows are skipped, so that stdout stays one JSON object a line.
      continue;
    }
    if (!m.problem.empty()) {
      std::printf("level %2d: CANNOT BE MEASURED: %s\n", m.level, m.problem.c_str());
      continue;
    }
    std::printf("level %2d  asks %d%s of %d men  %5zu/%-5zu win  rate %.3f  fair %4s (%zu/%zu)  decides %6s  rests %6s  %s\n",
                m.level, m.toSelect, m.countHidden ? " (hidden)" : "", m.men, m.askedWins, m.askedForecasts, m.winRate,
                m.nudges ? percent(m.fairness).c_str() : "-", m.nudgesWon, m.nudges, seconds(m.decideMs).c_str(),
                seconds(m.restMs).c_str(), joined(m.kinds, ",").c_str());
    if (m.countHidden) {
      std::printf("          (count hidden: the rate is over every forecast of %d men or more, %d at most)\n",
                  m.toSelect, m.men);
    }
    if (m.answer) {
      std::printf("          answer %s%s\n", describe(*m.answer).c_str(),
                  m.answerRecorded ? "" : m.staleAnswer ? " (the quickest winner; the recorded answer no longer wins)"
                                                        : " (not recorded yet)");
    }
    if (!m.unfair.empty() && m.unfair.size() <= 12) {
      std::printf("          lost when nudged: %s\n", joined(m.unfair, "; ").c_str());
    } else if (!m.unfair.empty()) {
      // Reached only with 13 layouts or more, so taking the first 12 stays within the list.
      std::printf("          lost when nudged: %zu layouts, e.g. %s\n", m.unfair.size(),
                  joined(std::vector<std::string>(m.unfair.begin(), m.unfair.begin() + 12), "; ").c_str());
    }
    for (const auto& line : thinkingLines(m)) std::printf("          %s\n", line.c_str());
    for (const auto& d : m.disagreements) std::printf("          note: %s\n", d.c_str());
    const auto misses = missed(m);
    if (!misses.empty()) std::printf("          misses: %s\n", joined(misses, "; ").c_str());
  }
  // The stage summaries compare levels, so a single level ends here.
  if (results.size() < 2) return anyProblem ? 2 : 0;
  const std::vector<ClosePair> pairs = closePairsAmong(designs_, results);
  if (settings_.json) {
    for (int stage = 1; stage <= 4; ++stage) {
      if (summarize(results, stage).levels) std::printf("%s\n", stageThinkingJson(results, stage, pairs).dump().c_str());
    }
    return anyProblem ? 2 : 0;
  }
  // The stage number indexes kStageMedian directly; its entry 0 is a filler. Stages with no level
  // among those measured are skipped.
  for (int stage = 1; stage <= 4; ++stage) {
    const StageSummary s = summarize(results, stage);
    if (s.levels == 0) continue;
    std::printf("stage %d: median win rate %.3f (at most %.3f%s), lowest fairness %s, slowest decision %s, "
                "levels missing a figure: %s\n",
                stage, s.medianRate, kStageMedian[stage], s.medianRate > kStageMedian[stage] ? ": MISSED" : "",
                percent(s.lowestFairness).c_str(), seconds(s.slowestMs).c_str(),
                s.missing.empty() ? "none" : joined(s.missing, ", ").c_str());
    std::printf("%s\n", stageThinking(results, stage, pairs).c_str());
  }
  return anyProblem ? 2 : 0;
}

// Works in three passes: measure to find the winners, play the chosen answers once more, then
// save. The second play is needed because the strikes and times written are taken from its
// attempts.
int Workbench::record(const std::vector<int>& levels) {
  const auto results = measured(levels, false);
  if (results.empty()) return 2;
  std::vector<Job> jobs;
  // Runs parallel to jobs, since levels without a winner are left out of both. The pointers refer
  // into results, which must stay unchanged until the last loop is done.
  std::vector<const LevelMeasure*> played;
  int failing = 0;
  for (const LevelMeasure& m : results) {
    if (m.winners.empty()) {
      ++failing;
      std::printf("level %2d: NOT RECORDED: %s\n", m.level, m.problem.empty() ? "no winning forecast" : m.problem.c_str());
      continue;
    }
    // The recorded answer stays while it wins and is as short as any winner.
    const auto kept = std::find(m.winners.begin(), m.winners.end(), m.answer.value_or(Forecast{}));
    // answerRecorded is needed besides the search, because m.answer may also be the quickest
    // winner where nothing valid is recorded. A recorded answer of 3 men stays while the first
    // winner has 3 too, and gives way when that one has 2.
    const bool keep = m.answerRecorded && kept != m.winners.end() && kept->size() == m.winners.front().size();
    const Forecast answer = keep ? *kept : m.winners.front();
    jobs.push_back({designs_.recordOf(m.level), m.level, answer, {}});
    played.push_back(&m);
  }
  std::vector<Attempt> attempts;
  std::string error;
  if (!pool_.play(jobs, attempts, &error)) {
    std::fprintf(stderr, "vimbrel-levels: %s\n", error.c_str());
    return 2;
  }
  std::set<int> saved;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const LevelMeasure& m = *played[i];
    const Attempt& a = attempts[i];
    const std::size_t deciding = decidingStrike(m.level, jobs[i].forecast);
    // The strike count is checked along with the result, as the deciding strike is read at
    // deciding - 1 below.
    if (a.result != "COMPLETE" || a.strikes.size() < deciding) {
      ++failing;
      std::printf("level %2d: NOT RECORDED: %s did not win when played again\n", m.level,
                  describe(jobs[i].forecast).c_str());
      continue;
    }
    // A reference into the designs, so the assignment changes the held record and save() then has
    // the new answer to write.
    nlohmann::json& record = *designs_.recordOf(m.level);
    record["answer"] = {{"forecast", jobs[i].forecast},
                        {"strikes", strikeOrder(a)},
                        {"decidedMs", a.strikes[deciding - 1].ms}};
    if (!designs_.save(m.level, &error)) {
      std::fprintf(stderr, "vimbrel-levels: %s\n", error.c_str());
      // Stops at the first failed save; levels saved earlier in the loop keep their new answers.
      return 2;
    }
    if (m.staleAnswer) {
      std::printf("level %2d: the recorded answer (%s) no longer wins\n", m.level, describe(*m.staleAnswer).c_str());
    }
    std::printf("level %2d: answer %s, struck %s\n", m.level, describe(jobs[i].forecast).c_str(),
                men(strikeOrder(a)).c_str());
  }
  return failing == 0 ? 0 : 1;
}

// Jobs, expected and jobLevels grow together, so one index serves all three. A level with no
// usable answer fails at once and is not played.
int Workbench::replay(const std::vector<int>& levels) {
  std::vector<Job> jobs;
  std::vector<RecordedStrikes> expected;
  std::vector<int> jobLevels;
  int failing = 0;
  for (int level : levels) {
    const nlohmann::json* record = designs_.recordOf(level);
    auto answer = record ? recordedStrikes(*record) : std::nullopt;
    if (!answer) {
      ++failing;
      std::printf("level %2d: NO RECORDED ANSWER\n", level);
      continue;
    }
    jobs.push_back({record, level, answer->forecast, {}});
    expected.push_back(*answer);
    jobLevels.push_back(level);
  }
  std::vector<Attempt> attempts;
  std::string error;
  if (!pool_.play(jobs, attempts, &error)) {
    std::fprintf(stderr, "vimbrel-levels: %s\n", error.c_str());
    return 2;
  }
  std::vector<int> lost;  // the levels whose recorded answer no longer wins
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const Attempt& a = attempts[i];
    const RecordedStrikes& want = expected[i];
    const int level = jobLevels[i];
    const std::size_t deciding = decidingStrike(level, want.forecast);
    // With too few strikes the time is set to -1, which keeps the index within the list.
    const double decided = a.strikes.size() >= deciding ? a.strikes[deciding - 1].ms : -1;
    if (a.result != "COMPLETE") {
      ++failing;
      lost.push_back(level);
      std::printf("level %2d: CHANGED: the recorded answer (%s) no longer wins: it gives %s\n", level,
                  describe(want.forecast).c_str(), a.result.empty() ? "no outcome" : a.result.c_str());
    } else if (strikeOrder(a) != want.strikes) {
      ++failing;
      std::printf("level %2d: CHANGED: struck %s, recorded %s\n", level, men(strikeOrder(a)).c_str(),
                  men(want.strikes).c_str());
    } else if (decided != want.decidedMs) {
      // Times are compared without tolerance, so replay depends on the game giving the same time
      // on each run. A difference below the three decimals printed still fails.
      ++failing;
      std::printf("level %2d: CHANGED: decided at %.3f ms, recorded %.3f ms\n", level, decided, want.decidedMs);
    } else {
      std::printf("level %2d: ok, %s wins as recorded\n", level, describe(want.forecast).c_str());
    }
  }
  // Only the lost levels are measured again, to say more about the stale answer; the failures were
  // already counted above.
  if (!lost.empty()) {
    for (const LevelMeasure& m : measured(lost, false)) {
      if (m.staleAnswer) std::printf("level %2d: %s\n", m.level, staleAnswerWords(m).c_str());
    }
  }
  // Counts the levels asked for, not the jobs played: of 5 levels, one without an answer and one
  // changed give "5 replayed, 2 failed".
  std::printf("%zu replayed, %d failed\n", levels.size(), failing);
  return failing == 0 ? 0 : 1;
}

// Prints the whole document to stdout, and returns 0 even when levels miss figures or have
// problems, which show in the misses column.
int Workbench::table() {
  std::vector<int> all;
  for (int n = 1; n <= 72; ++n) all.push_back(n);
  const auto results = measured(all, true, true);
  if (results.empty()) return 2;
  std::printf("# The levels\n\nEvery level's measures, made by `vimbrel-levels table > docs/levels.md` (the level\n"
              "tool plays them through the game): the men it asks for (hidden from the player in stage 4), the\n"
              "men it shows, its piece kinds, the blind-guess win rate over the forecasts of the asked number\n"
              "of men (stage 4, where the count is hidden: of every number from it up to the men shown),\n"
              "fairness (the share of layouts with one piece nudged by 1 unit in one of 8 directions in\n"
              "which the recorded answer still wins), the time from start to the deciding strike, and when\n"
              "everything comes to rest (\"-\": still rolling after 20 s). The contact sheet is\n"
              "[contact-sheet.png](contact-sheet.png) (`vimbrel-levels sheet docs/contact-sheet.png`); what blind\n"
              "play-testers made of each stage is in [playtests.md](playtests.md).\n\n");
  std::printf("%s\n", thinkingLegend().c_str());
  // The thinking columns are appended straight after "rests" with no bar between, so headings,
  // alignments and cells must each bring their own leading bar and agree in number, or the table
  // breaks.
  std::printf("| level | asks | men | piece kinds | win rate | fairness | decides | rests%s | misses |\n",
              thinkingHeadings().c_str());
  std::printf("|---:|---:|---:|---|---:|---:|---:|---:%s|---|\n", thinkingAlignments().c_str());
  for (const LevelMeasure& m : results) {
    std::vector<std::string> kinds;
    for (const auto& k : m.kinds) {
      // Men are left out of the kinds because they have a column of their own.
      if (!isKind(k, Kind::Man)) kinds.push_back(k);
    }
    const auto misses = missed(m);
    std::printf("| %d | %d%s | %d | %s | %zu/%zu = %.3f | %s | %s | %s%s | %s |\n", m.level, m.toSelect,
                m.countHidden ? " (hidden)" : "", m.men, joined(kinds, ", ").c_str(), m.askedWins, m.askedForecasts,
                m.winRate, m.nudges ? percent(m.fairness).c_str() : "-", seconds(m.decideMs).c_str(),
                seconds(m.restMs).c_str(), thinkingCells(m).c_str(), misses.empty() ? "" : joined(misses, "; ").c_str());
  }
  std::printf("\n| stage | median win rate | at most | lowest fairness | slowest decision |\n|---:|---:|---:|---:|---:|\n");
  // Unlike measure(), this prints a row for each stage without checking for levels, as the table
  // covers levels 1 to 72.
  for (int stage = 1; stage <= 4; ++stage) {
    const StageSummary s = summarize(results, stage);
    std::printf("| %d | %.3f | %.3f | %s | %s |\n", stage, s.medianRate, kStageMedian[stage],
                percent(s.lowestFairness).c_str(), seconds(s.slowestMs).c_str());
  }
  std::printf("\n%s", thinkingStageTable(results, closePairsAmong(designs_, results)).c_str());
  return 0;
}

}  // namespace vimbrel::levels
