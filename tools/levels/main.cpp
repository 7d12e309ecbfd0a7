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
#include "import.h"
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

// Adjacent string literals are joined at compile time, so VIMBREL_VERSION has to expand to a
// quoted string.
constexpr const char* kVersion = "vimbrel-levels " VIMBREL_VERSION;

// Returns 2 so that a caller can print the problem and leave in one statement, return fail(...).
// Status 1 is kept apart from this: check and replay promise it in their help for a level that no
// longer wins, so a script can tell a bad level from a run that could not be done.
int fail(const std::string& problem) {
  std::cerr << "vimbrel-levels: " << problem << "\n";
  return 2;
}

// For mistakes in what was typed; the status is the same 2 as any other failure, only the hint at
// --help is added.
int usageError(const std::string& problem) {
  return fail(problem + "\nRun vimbrel-levels --help for the verbs and options.");
}

// "1,5,9-12" or "all".
std::optional<std::vector<int>> parseLevels(const std::string& text, std::string* error) {
  // Keeps the order typed and any repeats: "5,1-2,5" gives 5, 1, 2, 5. On bad input nothing
  // partial is returned; the message goes to *error, which must not be null.
  std::vector<int> out;
  if (text == "all") {
    // The highest level, 72, is also written out in the range check below, in the error text, and
    // in levelArg and measure's level option; these have to change together.
    for (int n = 1; n <= 72; ++n) out.push_back(n);
    return out;
  }
  std::size_t at = 0;
  // The test is <= so that an empty last part is still looked at: "1," leaves at equal to the
  // size, the part is "", std::stoi throws and the text is refused. Empty text is refused the same
  // way. After the last part at becomes size + 1, which ends the loop.
  while (at <= text.size()) {
    // With no further comma, find gives npos and min turns that into the end of the text.
    const std::size_t comma = std::min(text.find(',', at), text.size());
    const std::string part = text.substr(at, comma - at);
    const std::size_t dash = part.find('-');
    try {
      std::size_t used = 0;
      // Without a dash, dash is npos and substr takes the whole part. A leading dash leaves an
      // empty string, which std::stoi refuses, so negative numbers never get through.
      const int first = std::stoi(part.substr(0, dash), &used);
      // std::stoi stops quietly at the first character that is not a digit, so "7x" would pass as
      // 7 without this comparison of the characters used with the length.
      if (used != part.substr(0, dash).size()) throw std::invalid_argument(part);
      int last = first;
      if (dash != std::string::npos) {
        last = std::stoi(part.substr(dash + 1), &used);
        // The same test for the upper end: in "9-12" the size is 4 and dash is 1, so 2 characters
        // must be used. "1-2-3" fails here, since only the 2 of "2-3" is read.
        if (used != part.size() - dash - 1) throw std::invalid_argument(part);
      }
      // One test covers both ends: with first at least 1, last at most 72 and first not above
      // last, every number between is in range. A backward range such as "12-9" is an error, not
      // an empty list.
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
  // An empty result has two causes, told apart by the error text: if it is still empty, the read
  // worked and the key is simply not there.
  if (!stored) return fail(error.empty() ? "the editor has stored no designs in " + dataDir.string() : error);
  // The false turns exceptions off, so malformed text comes back as a discarded value and is
  // reported below along with JSON that is not an object.
  const auto table = nlohmann::json::parse(*stored, nullptr, false);
  if (table.is_discarded() || !table.is_object()) return fail("the editor's designs are not a JSON object");
  if (!writeDesignFile(file, table, &error)) return fail(error);
  std::printf("wrote %zu level designs to %s\n", table.size(), file.string().c_str());
  return 0;
}

// Every option's value, whichever verb takes it: only one verb runs.
struct Args {
  // The --json flag of measure and of same both land in here, as do the tool-wide --resources and
  // --jobs.
  Settings settings;
  std::filesystem::path design;
  // 0 means no level was given; the range check on the option keeps a user from typing it, and
  // runVerb relies on that.
  int level = 0;
  std::string levels = "all";
  std::filesystem::path file;     // the PNG or design file a verb writes or reads
  std::filesystem::path dataDir;  // export's data folder
  int tries = 50;
  double below = kSameLayout;
  std::vector<std::string> pairs;
  std::string size = "960x720";
  std::string forecast;
  std::filesystem::path framesDir;
};

// What a verb needs before it runs: the levels asked for, then the designs.
enum class Needs { Nothing, Levels, Designs };

struct Context {
  Args& args;
  std::vector<int> levels;
  // Stays null unless the verb is marked Needs::Designs; onBench, playTest and sameLayouts
  // dereference it without a test, so a verb that uses them must carry that mark.
  Designs* designs = nullptr;
};

struct Verb {
  const char* name;
  const char* help;
  Needs needs;
  // A plain function pointer, as is run, so the lambdas in kVerbs cannot capture; whatever they
  // need comes through Args or Context.
  void (*options)(CLI::App& verb, Args& args);
  int (*run)(Context& context);
};

void levelArg(CLI::App& verb, Args& a) {
  verb.add_option("level", a.level, "level number, 1 to 72")->required()->check(CLI::Range(1, 72));
}

void levelsOption(CLI::App& verb, Args& a) {
  verb.add_option("--levels", a.levels, "which levels: \"7\", \"1,5,9-12\" or \"all\" (the default)");
}

void sizeOption(CLI::App& verb, Args& a, const char* help) { verb.add_option("--size", a.size, help); }

// Builds the bench for the length of one verb and hands it over together with the context, because
// the verbs differ in which arguments they pass on.
int onBench(Context& c, int (*verb)(Workbench& bench, Context& c)) {
  Workbench bench(*c.designs, c.args.settings);
  return verb(bench, c);
}

// The play-test verbs: what a blind play-tester sees, and nothing more.
int playTest(Context& c, bool still) {
  const Args& a = c.args;
  const nlohmann::json* shown = c.designs->recordOf(a.level);
  if (!shown) {
    return fail("there is no design for level " + std::to_string(a.level) + " in " +
                a.settings.designSource.string());
  }
  const auto pixels = parseScreen(a.size);
  if (!pixels) return usageError("--size needs the width and height in pixels, like 960x720, not \"" + a.size + "\"");
  // The still needs neither a forecast nor a frames folder, so it leaves before those are looked
  // at.
  if (still) return stillPicture(a.settings.resources, *shown, a.level, a.file, *pixels, std::cerr);
  const std::optional<std::filesystem::path> frames =
      a.framesDir.empty() ? std::nullopt : std::optional<std::filesystem::path>(a.framesDir);
  return playForecast(a.settings.resources, *shown, a.level, a.forecast, frames, *pixels, std::cout, std::cerr);
}

int sameLayouts(Context& c) {
  std::vector<std::pair<int, int>> pairs;
  for (const std::string& text : c.args.pairs) {
    std::string error;
    const auto levelsOfPair = parseLevels(text, &error);
    // The dash is refused separately because "20-21" also parses to two levels, yet is not the
    // form asked for.
    if (!levelsOfPair || levelsOfPair->size() != 2 || text.find('-') != std::string::npos) {
      return usageError("a pair is two levels, \"20,36\", not \"" + text + "\"");
    }
    pairs.push_back({(*levelsOfPair)[0], (*levelsOfPair)[1]});
  }
  return printSameness(*c.designs, c.args.below, pairs, c.args.settings.json);
}

// The verbs, in the order --help lists them.
const Verb kVerbs[] = {
    {"solve", "every forecast of one level played through the game, winners first", Needs::Designs, levelArg,
     [](Context& c) { return onBench(c, [](Workbench& b, Context& x) { return b.solve(x.args.level); }); }},
    {"check", "whether every level can be won and its recorded answer still wins (exit 1 if not)", Needs::Designs,
     levelsOption, [](Context& c) { return onBench(c, [](Workbench& b, Context& x) { return b.check(x.levels); }); }},
    {"measure", "win rate, fairness, time to decide and piece kinds, for one level or a row a level", Needs::Designs,
     [](CLI::App& v, Args& a) {
       // Optional here, unlike in levelArg. When both this and --levels are given, runVerb lets
       // the single level win: "measure 7 --levels 1,5" measures 7 only.
       v.add_option("level", a.level, "one level, 1 to 72 (default: every level)")->check(CLI::Range(1, 72));
       levelsOption(v, a);
       v.add_flag("--json", a.settings.json, "one JSON object a level, for machines");
       v.add_flag("--no-fairness", a.settings.noFairness, "skip the nudged layouts");
       v.add_flag("--exact", a.settings.exact, "play every forecast through the game (slow on big levels)");
     },
     [](Context& c) { return onBench(c, [](Workbench& b, Context& x) { return b.measure(x.levels); }); }},
    {"record", "find each level's winning forecast and write it, with its strikes, as its answer", Needs::Designs,
     levelsOption, [](Context& c) { return onBench(c, [](Workbench& b, Context& x) { return b.record(x.levels); }); }},
    {"replay", "play every recorded answer through the game (exit 1 if one no longer wins the same way)",
     Needs::Designs, levelsOption,
     [](Context& c) { return onBench(c, [](Workbench& b, Context& x) { return b.replay(x.levels); }); }},
    {"table", "the measures of every level as a Markdown table with stage medians", Needs::Designs,
     [](CLI::App&, Args&) {}, [](Context& c) { return onBench(c, [](Workbench& b, Context&) { return b.table(); }); }},
    {"sheet", "every level as built, as thumbnails in stage rows, into a PNG", Needs::Designs,
     [](CLI::App& v, Args& a) {
       v.add_option("file", a.file, "the PNG to write")->required();
       levelsOption(v, a);
     },
     [](Context& c) { return onBench(c, [](Workbench& b, Context& x) { return b.sheet(x.levels, x.args.file); }); }},
    {"suggest", "random small variations of a level that stay fair and have one winner", Needs::Designs,
     [](CLI::App& v, Args& a) {
       levelArg(v, a);
       v.add_option("--tries,-k", a.tries, "variations to try")->check(CLI::PositiveNumber);
     },
     [](Context& c) {
       return onBench(c, [](Workbench& b, Context& x) { return b.suggest(x.args.level, x.args.tries); });
     }},
    {"same", "pairs of levels whose layouts match after a mirror and a shift", Needs::Designs,
     [](CLI::App& v, Args& a) {
       v.add_option("--below", a.below, "list the pairs closer than this (0 the same layout, 1 nothing alike)")
           ->check(CLI::Range(0.0, 1.0));
       v.add_option("--pair", a.pairs, "also the distance of this pair, e.g. 20,36 (repeatable)");
       v.add_flag("--json", a.settings.json, "one JSON object a pair, for machines");
     },
     sameLayouts},
    {"export", "the level editor's designs of a data folder, as a design file", Needs::Nothing,
     [](CLI::App& v, Args& a) {
       v.add_option("data_dir", a.dataDir, "the game's data folder")->required();
       // The same field is the output here and the input in import; sheet and still use it for
       // their PNG.
       v.add_option("file", a.file, "the design file to write")->required();
     },
     [](Context& c) { return exportDesigns(c.args.dataDir, c.args.file); }},
    {"import",
     "copy some levels' records from a design file into the shipped one (or --design FILE), keeping the rest",
     Needs::Levels,
     [](CLI::App& v, Args& a) {
       v.add_option("file", a.file, "the design file to take the records from")->required();
       // Not levelsOption, because the list is required here: the default in Args is "all", and
       // leaving the option out would otherwise copy the records of all 72 levels.
       v.add_option("--levels", a.levels, "which levels: \"7\", \"1,5,9-12\" or \"all\"")->required();
     },
     [](Context& c) { return importDesigns(c.args.file, c.args.settings.designSource, c.levels); }},
    {"still", "a level's screen as the player first sees it, men tagged, into a PNG", Needs::Designs,
     [](CLI::App& v, Args& a) {
       levelArg(v, a);
       v.add_option("file", a.file, "the PNG to write")->required();
       sizeOption(v, a, "the screen in pixels, WxH (default 960x720)");
     },
     [](Context& c) { return playTest(c, true); }},
    {"play", "plays a forecast as a player would; prints who burst when and the outcome", Needs::Designs,
     [](CLI::App& v, Args& a) {
       levelArg(v, a);
       v.add_option("--forecast", a.forecast, "the men in the order chosen, by their tags: 3,1,2")->required();
       v.add_option("--frames-dir", a.framesDir, "also write the screen every 0.25 s of game time, as PNGs");
       sizeOption(v, a, "the frames' screen in pixels, WxH (default 960x720)");
     },
     [](Context& c) { return playTest(c, false); }},
};

// The verb's context: the levels asked for and the designs, as it needs them.
int runVerb(const Verb& verb, Args& a) {
  Context context{a};
  // Leaves before the level list is parsed and the design source is set, so export sees an empty
  // list and an empty designSource.
  if (verb.needs == Needs::Nothing) return verb.run(context);
  std::string error;
  auto list = parseLevels(a.levels, &error);
  if (!list) return usageError(error);
  // Worked out only now, after parsing, since --resources may have moved the folder the default
  // path is built from. For import this is the file written to, for the other verbs the one read.
  a.settings.designSource = a.design.empty() ? a.settings.resources / vimbrel::kDesignFileName : a.design;
  context.levels = std::move(*list);
  // Import gets only the path and the list; the designs are not loaded for it.
  if (verb.needs == Needs::Levels) return verb.run(context);
  auto designs = Designs::load(a.settings.designSource, &error);
  if (!designs) return fail(error);
  // Replaces the parsed list, which is "all" for the verbs that have no --levels option.
  if (a.level) context.levels = {a.level};
  // Points into the local above, so the designs live only until this function returns; a verb must
  // not keep the pointer.
  context.designs = &*designs;
  return verb.run(context);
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
  Args args;
  // Set before the option is declared and parsed, so it stands unless --resources overwrites it.
  args.settings.resources = engine::defaultResourceFolder("/proc/self/exe");
  app.add_option("--design", args.design,
                 "design file, or folder of design files, to play instead of the shipped one");
  app.add_option("--resources", args.settings.resources, "the game's resource folder")->check(CLI::ExistingDirectory);
  app.add_option("-j,--jobs", args.settings.workers, "worker processes (default: one a core)")
      ->check(CLI::NonNegativeNumber);
  std::vector<std::pair<const Verb*, CLI::App*>> verbs;
  for (const Verb& verb : kVerbs) {
    CLI::App* sub = app.add_subcommand(verb.name, verb.help);
    // The options are bound to args by reference and filled in by app.parse, so args has to
    // outlive the parse and must not be moved.
    verb.options(*sub, args);
    verbs.push_back({&verb, sub});
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 also throws for --help and --version, with exit code 0. Real errors carry the
    // library's own codes, which are replaced by this tool's 2.
    if (e.get_exit_code() != 0) {
      std::cerr << "vimbrel-levels: " << e.what() << "\nRun vimbrel-levels --help for the verbs and options.\n";
      return 2;
    }
    // Prints the help or version text and returns 0.
    return app.exit(e);
  }
  const auto chosen = std::find_if(verbs.begin(), verbs.end(), [](const auto& v) { return v.second->parsed(); });
  const int status = chosen == verbs.end() ? fail("no verb") : runVerb(*chosen->first, args);
  // Checked after the verb has returned and overrides its status, since results cut short say
  // nothing about the levels. The shell convention of 128 plus the signal applies: Ctrl-C, signal
  // 2, gives 130, and TERM, signal 15, gives 143.
  if (engine::stopRequested()) {
    std::cerr << "vimbrel-levels: stopped\n";
    return 128 + engine::stopSignal();
  }
  return status;
}
