// The level tool, the designers' workbench: plays levels with the game's own
// rules, headless, on every core. `vimbrel-levels --help` lists the verbs.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "designs.h"
#include "engine/runtime/stop_signal.h"
#include "engine/storage/files.h"
#include "engine/storage/folders.h"
#include "engine/storage/preference_store.h"
#include "engine/trace/trace.h"
#include "measure.h"
#include "play/level_catalogue.h"
#include "playtest.h"
#include "play/level_design.h"
#include "pool.h"
#include "sameness.h"
#include "thinking_report.h"
#include "workbench.h"

namespace vimbrel::levels {
namespace {

constexpr const char* kVersion = "vimbrel-levels " VIMBREL_VERSION;

int fail(const std::string& problem) {
  std::cerr << "vimbrel-levels: " << problem << "\n";
  return 2;
}

int usageError(const std::string& problem) {
  return fail(problem + "\nRun vimbrel-levels --help for the verbs and options.");
}

// "1,5,9-12" or "all".
std::optional<std::vector<int>> parseLevels(const std::string& text, std::string* error) {
  std::vector<int> out;
  if (text == "all") {
    for (int n = 1; n <= 72; ++n) out.push_back(n);
    return out;
  }
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t comma = std::min(text.find(',', at), text.size());
    const std::string part = text.substr(at, comma - at);
    const std::size_t dash = part.find('-');
    try {
      std::size_t used = 0;
      const int first = std::stoi(part.substr(0, dash), &used);
      if (used != part.substr(0, dash).size()) throw std::invalid_argument(part);
      int last = first;
      if (dash != std::string::npos) {
        last = std::stoi(part.substr(dash + 1), &used);
        if (used != part.size() - dash - 1) throw std::invalid_argument(part);
      }
      if (first < 1 || last > 72 || first > last) throw std::out_of_range(part);
      for (int n = first; n <= last; ++n) out.push_back(n);
    } catch (const std::exception&) {
      *error = "levels are numbers from 1 to 72 (\"7\", \"1,5,9-12\" or \"all\"), not \"" + text + "\"";
      return std::nullopt;
    }
    at = comma + 1;
  }
  return out;
}

// The editor keeps its designs in the data folder's preference store; this
// writes them out as a design file the game can ship.
int exportDesigns(const std::filesystem::path& dataDir, const std::filesystem::path& file) {
  engine::Trace trace;
  std::string error;
  const auto storeFile = dataDir / "preferences.sqlite3";
  if (!std::filesystem::is_regular_file(storeFile)) return fail("no preference store in " + dataDir.string());
  auto store = engine::PreferenceStore::open(storeFile, trace, &error);
  if (!store) return fail(error);
  const auto stored = store->get(kDesignPreferenceKey, &error);
  if (!stored) return fail(error.empty() ? "the editor has stored no designs in " + dataDir.string() : error);
  const auto table = nlohmann::json::parse(*stored, nullptr, false);
  if (table.is_discarded() || !table.is_object()) return fail("the editor's designs are not a JSON object");
  if (!writeDesignFile(file, table, &error)) return fail(error);
  std::printf("wrote %zu level designs to %s\n", table.size(), file.string().c_str());
  return 0;
}

}  // namespace
}  // namespace vimbrel::levels

int main(int argc, char** argv) {
  using namespace vimbrel::levels;
  // Ctrl-C or a TERM stops the workers between attempts, and the tool with them.
  engine::installStopSignals();
  CLI::App app{"The level tool: plays Vimbrel's levels with the game's own rules, headless, on every core.",
               "vimbrel-levels"};
  app.set_version_flag("--version", kVersion);
  app.require_subcommand(1);
  // The options of the whole tool may come after the verb too.
  app.fallthrough();
  Settings settings;
  settings.resources = engine::defaultResourceFolder("/proc/self/exe");
  std::filesystem::path design;
  app.add_option("--design", design,
                 "design file, or folder of design files, to play instead of the shipped one");
  app.add_option("--resources", settings.resources, "the game's resource folder")->check(CLI::ExistingDirectory);
  app.add_option("-j,--jobs", settings.workers, "worker processes (default: one a core)")->check(CLI::NonNegativeNumber);

  int level = 0;
  std::string levels = "all";
  auto levelArg = [&level](CLI::App* verb) {
    verb->add_option("level", level, "level number, 1 to 72")->required()->check(CLI::Range(1, 72));
  };
  auto levelsOption = [&levels](CLI::App* verb) {
    verb->add_option("--levels", levels, "which levels: \"7\", \"1,5,9-12\" or \"all\" (the default)");
  };

  CLI::App* solve = app.add_subcommand("solve", "every forecast of one level played through the game, winners first");
  levelArg(solve);
  CLI::App* check = app.add_subcommand("check", "whether every level can be won (exit 1 if one cannot)");
  levelsOption(check);
  CLI::App* measure = app.add_subcommand(
      "measure", "win rate, fairness, time to decide and piece kinds, for one level or a row a level");
  measure->add_option("level", level, "one level, 1 to 72 (default: every level)")->check(CLI::Range(1, 72));
  levelsOption(measure);
  measure->add_flag("--json", settings.json, "one JSON object a level, for machines");
  measure->add_flag("--no-fairness", settings.noFairness, "skip the nudged layouts");
  measure->add_flag("--exact", settings.exact, "play every forecast through the game (slow on big levels)");
  CLI::App* record =
      app.add_subcommand("record", "find each level's winning forecast and write it, with its strikes, as its answer");
  levelsOption(record);
  CLI::App* replay =
      app.add_subcommand("replay", "play every recorded answer through the game (exit 1 if one no longer wins the same way)");
  levelsOption(replay);
  CLI::App* table = app.add_subcommand("table", "the measures of every level as a Markdown table with stage medians");
  CLI::App* sheet = app.add_subcommand("sheet", "every level as built, as thumbnails in stage rows, into a PNG");
  std::filesystem::path sheetFile;
  sheet->add_option("file", sheetFile, "the PNG to write")->required();
  levelsOption(sheet);
  CLI::App* suggest = app.add_subcommand("suggest", "random small variations of a level that stay fair and have one winner");
  levelArg(suggest);
  int tries = 50;
  suggest->add_option("--tries,-k", tries, "variations to try")->check(CLI::PositiveNumber);
  CLI::App* same = app.add_subcommand("same", "pairs of levels whose layouts match after a mirror and a shift");
  double below = kSameLayout;
  std::vector<std::string> askedPairs;
  same->add_option("--below", below, "list the pairs closer than this (0 the same layout, 1 nothing alike)")
      ->check(CLI::Range(0.0, 1.0));
  same->add_option("--pair", askedPairs, "also the distance of this pair, e.g. 20,36 (repeatable)");
  same->add_flag("--json", settings.json, "one JSON object a pair, for machines");
  CLI::App* exportVerb = app.add_subcommand("export", "the level editor's designs of a data folder, as a design file");
  std::filesystem::path dataDir, exportFile;
  exportVerb->add_option("data_dir", dataDir, "the game's data folder")->required();
  exportVerb->add_option("file", exportFile, "the design file to write")->required();

  // The play-test verbs: what a blind play-tester sees, and nothing more.
  CLI::App* still = app.add_subcommand("still", "a level's screen as the player first sees it, men tagged, into a PNG");
  levelArg(still);
  std::filesystem::path stillFile;
  still->add_option("file", stillFile, "the PNG to write")->required();
  std::string size = "960x720";
  still->add_option("--size", size, "the screen in pixels, WxH (default 960x720)");
  CLI::App* playVerb =
      app.add_subcommand("play", "plays a forecast as a player would; prints who burst when and the outcome");
  levelArg(playVerb);
  std::string forecastText;
  playVerb->add_option("--forecast", forecastText, "the men in the order chosen, by their tags: 3,1,2")->required();
  std::filesystem::path framesDir;
  playVerb->add_option("--frames-dir", framesDir, "also write the screen every 0.25 s of game time, as PNGs");
  playVerb->add_option("--size", size, "the frames' screen in pixels, WxH (default 960x720)");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() != 0) {
      std::cerr << "vimbrel-levels: " << e.what() << "\nRun vimbrel-levels --help for the verbs and options.\n";
      return 2;
    }
    return app.exit(e);
  }

  if (exportVerb->parsed()) return exportDesigns(dataDir, exportFile);

  std::string error;
  auto list = parseLevels(levels, &error);
  if (!list) return usageError(error);
  settings.designSource = design.empty() ? settings.resources / vimbrel::kDesignFileName : design;
  auto designs = Designs::load(settings.designSource, &error);
  if (!designs) return fail(error);
  if (level) list = std::vector<int>{level};

  if (still->parsed() || playVerb->parsed()) {
    const nlohmann::json* shown = designs->recordOf(level);
    if (!shown) {
      return fail("there is no design for level " + std::to_string(level) + " in " +
                  settings.designSource.string());
    }
    const auto pixels = parseScreen(size);
    if (!pixels) {
      return usageError("--size needs the width and height in pixels, like 960x720, not \"" + size + "\"");
    }
    if (still->parsed()) return stillPicture(settings.resources, *shown, level, stillFile, *pixels, std::cerr);
    const std::optional<std::filesystem::path> frames =
        framesDir.empty() ? std::nullopt : std::optional<std::filesystem::path>(framesDir);
    return playForecast(settings.resources, *shown, level, forecastText, frames, *pixels, std::cout, std::cerr);
  }

  Workbench bench(*designs, settings);
  auto run = [&]() -> int {
    if (solve->parsed()) return bench.solve(level);
    if (check->parsed()) return bench.check(*list);
    if (measure->parsed()) return bench.measure(*list);
    if (record->parsed()) return bench.record(*list);
    if (replay->parsed()) return bench.replay(*list);
    if (table->parsed()) return bench.table();
    if (sheet->parsed()) return bench.sheet(*list, sheetFile);
    if (suggest->parsed()) return bench.suggest(level, tries);
    if (same->parsed()) {
      std::vector<std::pair<int, int>> pairs;
      for (const std::string& text : askedPairs) {
        const auto levelsOfPair = parseLevels(text, &error);
        if (!levelsOfPair || levelsOfPair->size() != 2 || text.find('-') != std::string::npos) {
          return usageError("a pair is two levels, \"20,36\", not \"" + text + "\"");
        }
        pairs.push_back({(*levelsOfPair)[0], (*levelsOfPair)[1]});
      }
      return printSameness(*designs, below, pairs, settings.json);
    }
    return fail("no verb");
  };
  const int status = run();
  if (engine::stopRequested()) {
    std::cerr << "vimbrel-levels: stopped\n";
    return 128 + engine::stopSignal();
  }
  return status;
}
