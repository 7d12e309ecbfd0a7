// The level tool: plays every forecast of a level with the game's own rules.
//   vimbrel-levels solve N [--design FILE]   every forecast of level N, winners first
//   vimbrel-levels check [--design FILE]     whether every level can be won
//   vimbrel-levels export DATA_DIR FILE      the editor's designs of a data folder, as a design file
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "engine/runtime/trace.h"
#include "engine/storage/files.h"
#include "engine/storage/folders.h"
#include "engine/storage/preference_store.h"
#include "play/forecast_runner.h"
#include "play/level_design.h"

namespace {

int usage(const std::string& problem) {
  if (!problem.empty()) std::cerr << "vimbrel-levels: " << problem << "\n\n";
  std::cerr << "usage: vimbrel-levels solve N [--design FILE] [--resources DIR]\n"
               "       vimbrel-levels check [--design FILE] [--resources DIR]\n"
               "       vimbrel-levels export DATA_DIR FILE\n";
  return 2;
}

std::string describe(const vimbrel::Forecast& forecast) {
  std::string out;
  for (int man : forecast) out += (out.empty() ? "man " : ", man ") + std::to_string(man);
  return out.empty() ? "(no men)" : out;
}

int solve(vimbrel::ForecastRunner& runner, int level) {
  struct Row {
    vimbrel::Forecast forecast;
    vimbrel::Attempt attempt;
  };
  std::vector<Row> rows;
  for (const auto& forecast : runner.forecastsOf(level)) rows.push_back({forecast, runner.play(level, forecast)});
  // Winners first, the quickest first; then the rest in the order played.
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    const bool aw = a.attempt.result == "COMPLETE", bw = b.attempt.result == "COMPLETE";
    if (aw != bw) return aw;
    return aw && a.attempt.ms < b.attempt.ms;
  });
  std::printf("level %d: %zu forecasts, %d to choose\n", level, rows.size(), runner.toSelectOf(level));
  int wins = 0;
  for (const auto& row : rows) {
    const std::string result = !row.attempt.chosen     ? "CANNOT CHOOSE"
                               : row.attempt.result.empty() ? "NO OUTCOME"
                                                            : row.attempt.result;
    if (row.attempt.result == "COMPLETE") ++wins;
    std::printf("  %-11s %7.0f ms  %s\n", result.c_str(), row.attempt.ms, describe(row.forecast).c_str());
  }
  std::printf("level %d: %d winning forecast%s\n", level, wins, wins == 1 ? "" : "s");
  return wins > 0 ? 0 : 1;
}

int check(vimbrel::ForecastRunner& runner) {
  int failing = 0;
  for (int level = 1; level <= 72; ++level) {
    const auto forecasts = runner.forecastsOf(level);
    std::optional<vimbrel::Forecast> winner;
    for (const auto& forecast : forecasts) {
      if (runner.play(level, forecast, 20000, true).result == "COMPLETE") {
        winner = forecast;
        break;
      }
    }
    if (winner) {
      std::printf("level %2d: ok, won by %s\n", level, describe(*winner).c_str());
    } else {
      ++failing;
      std::printf("level %2d: NO WINNING FORECAST among %zu\n", level, forecasts.size());
    }
    std::fflush(stdout);
  }
  std::printf("%d passed, %d failed\n", 72 - failing, failing);
  return failing == 0 ? 0 : 1;
}

// The editor keeps its designs in the data folder's preference store; this
// writes them out as a design file the game can ship.
int exportDesigns(const std::filesystem::path& dataDir, const std::filesystem::path& file) {
  engine::Trace trace;
  std::string error;
  const auto storeFile = dataDir / "preferences.sqlite3";
  if (!std::filesystem::is_regular_file(storeFile)) return usage("no preference store in " + dataDir.string());
  auto store = engine::PreferenceStore::open(storeFile, trace, &error);
  if (!store) return usage(error);
  const auto stored = store->get(vimbrel::kDesignPreferenceKey, &error);
  if (!stored) return usage(error.empty() ? "the editor has stored no designs in " + dataDir.string() : error);
  const auto table = nlohmann::json::parse(*stored, nullptr, false);
  if (table.is_discarded() || !table.is_object()) return usage("the editor's designs are not a JSON object");
  if (!engine::files::writeJson(file, table, &error)) return usage(error);
  std::printf("wrote %zu level designs to %s\n", table.size(), file.string().c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return usage("");
  std::optional<std::filesystem::path> design;
  std::filesystem::path resources = engine::defaultResourceFolder("/proc/self/exe");
  std::vector<std::string> words;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--design" || args[i] == "--resources") {
      if (i + 1 >= args.size()) return usage(args[i] + " needs a value");
      (args[i] == "--design" ? design : std::optional<std::filesystem::path>()) = args[i + 1];
      if (args[i] == "--resources") resources = args[i + 1];
      ++i;
    } else {
      words.push_back(args[i]);
    }
  }
  std::string error;
  if (words.size() == 2 && words[0] == "solve") {
    int level = 0;
    auto [end, ec] = std::from_chars(words[1].data(), words[1].data() + words[1].size(), level);
    if (ec != std::errc() || end != words[1].data() + words[1].size() || level < 1 || level > 72) {
      return usage("solve takes a level number from 1 to 72, not \"" + words[1] + "\"");
    }
    auto runner = vimbrel::ForecastRunner::open(resources, design, &error);
    if (!runner) return usage(error);
    return solve(*runner, level);
  }
  if (words.size() == 1 && words[0] == "check") {
    auto runner = vimbrel::ForecastRunner::open(resources, design, &error);
    if (!runner) return usage(error);
    return check(*runner);
  }
  if (words.size() == 3 && words[0] == "export") return exportDesigns(words[1], words[2]);
  return usage("unknown command");
}
