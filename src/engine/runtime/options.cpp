/*
 * Turns the command line's words into an Options value by table lookup. parseOptions walks the
 * words once and asks findRow for a match, first in kFlags, then in kValueOptions. A flag's row
 * names the bool to set, while a value option's row holds the function that checks the next word
 * and stores it. The first problem ends the parse with a message in error, and what was stored
 * before it stays in options, so error has to be looked at first. The help text is written by hand
 * apart from the tables, so a new row needs its own line there.
 */
#include "engine/runtime/options.h"

#include <charconv>
#include <optional>

namespace engine {
namespace {

// "960x720": two whole numbers of pixels, each from 1 to 16384.
std::optional<PixelSize> parseSize(const std::string& v) {
  const auto x = v.find('x');
  if (x == std::string::npos) return std::nullopt;
  // from_chars takes no leading space or plus sign, and the end == to test refuses anything left
  // over: "960x720x2" splits at the first x, and "720x2" then stops short. An empty side, as in
  // "x720", fails through ec.
  auto whole = [](const char* from, const char* to, int& n) {
    auto [end, ec] = std::from_chars(from, to, n);
    return ec == std::errc() && end == to && n >= 1 && n <= 16384;
  };
  PixelSize size;
  if (!whole(v.data(), v.data() + x, size.width) || !whole(v.data() + x + 1, v.data() + v.size(), size.height)) {
    return std::nullopt;
  }
  return size;
}

// The options that stand alone.
struct Flag {
  const char* name;
  // A pointer to a member, so the constant table can name a field before any Options exists.
  bool Options::*field;
};
constexpr Flag kFlags[] = {
    {"--headless", &Options::headless}, {"--debug", &Options::debug},     {"--help", &Options::help},
    {"-h", &Options::help},             {"--version", &Options::version},
};

// The options with a value: each stores its value, or says what is wrong with it.
struct ValueOption {
  const char* name;
  std::string (*store)(Options& o, const std::string& v);  // an empty message: stored
};
const ValueOption kValueOptions[] = {
    {"--frames",
     [](Options& o, const std::string& v) -> std::string {
       long long n = 0;
       auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
       // Zero passes, so "--frames 0" is stored as a count of 0 and differs from no count at all.
       // "10s" fails because end stops at the s.
       if (ec != std::errc() || end != v.data() + v.size() || n < 0) {
         return "option --frames needs a whole number of frames, not \"" + v + "\"";
       }
       o.frames = n;
       return {};
     }},
    {"--data-dir", [](Options& o, const std::string& v) { o.dataDir = v; return std::string(); }},
    {"--resources", [](Options& o, const std::string& v) { o.resources = v; return std::string(); }},
    {"--language", [](Options& o, const std::string& v) { o.language = v; return std::string(); }},
    {"--scene", [](Options& o, const std::string& v) { o.scene = v; return std::string(); }},
    {"--script", [](Options& o, const std::string& v) { o.script = v; return std::string(); }},
    {"--trace", [](Options& o, const std::string& v) { o.trace = v; return std::string(); }},
    {"--screenshot", [](Options& o, const std::string& v) { o.screenshot = v; return std::string(); }},
    {"--size",
     [](Options& o, const std::string& v) -> std::string {
       o.size = parseSize(v);
       if (!o.size) return "option --size needs the width and height in pixels, like 960x720, not \"" + v + "\"";
       return {};
     }},
    {"--platform",
     [](Options& o, const std::string& v) -> std::string {
       auto platform = parsePlatform(v);
       if (!platform) return "option --platform takes desktop, ios, android or web, not \"" + v + "\"";
       o.platform = *platform;
       return {};
     }},
};

// Compares the whole word by content, so "--frames=10" matches no row. Gives null when nothing
// matches.
template <class Row, std::size_t N>
const Row* findRow(const Row (&rows)[N], const std::string& name) {
  for (const Row& row : rows) {
    if (name == row.name) return &row;
  }
  return nullptr;
}

}  // namespace

std::string usageText() {
  return "Usage: vimbrel [OPTION]...\n"
         "A physics puzzle game: forecast which stick men a still scene will strike,\n"
         "and in which order. With no options it starts in a window.\n\n"
         "  --headless            no window and no audio device; frames run as fast as possible\n"
         "  --frames N            stop after N frames\n"
         "  --data-dir DIR        the player's data folder\n"
         "  --resources DIR       the shipped resources\n"
         "  --scene NAME          after start-up, go to this scene\n"
         "  --script FILE         timed input, one event a line: \"500 tap 240 180\"\n"
         "  --trace FILE          what happened, one JSON object a line\n"
         "  --screenshot FILE     at the end of the run, save the frame as PNG\n"
         "  --size WxH            the screen in pixels (headless), or the window's size\n"
         "  --debug               level editor mode\n"
         "  --language CODE       the language of this run: en, de, es, fr, it, pt_BR or ru\n"
         "  --platform NAME       desktop, ios, android or web\n"
         "  --help, -h            this text, then stop\n"
         "  --version             the version, then stop\n\n"
         "The player's data live in $XDG_DATA_HOME/vimbrel (~/.local/share/vimbrel).\n";
}

ParsedOptions parseOptions(const std::vector<std::string>& args) {
  ParsedOptions out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (const Flag* flag = findRow(kFlags, arg)) {
      // The parse goes on after a flag, even --help, so "--help --bogus" still ends in an error.
      out.options.*(flag->field) = true;
      continue;
    }
    const ValueOption* option = findRow(kValueOptions, arg);
    if (!option) {
      out.error = "unknown option \"" + arg + "\"";
      return out;
    }
    // A next word that starts with two dashes counts as a missing value, so "--script --debug" is
    // refused. A single dash passes: "--frames -5" reaches the row's own check and gets its
    // message.
    if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
      out.error = "option " + arg + " needs a value";
      return out;
    }
    // Stepping i here keeps the loop from reading the value as an option.
    const std::string& value = args[++i];
    // An empty value would quietly mean "the default": for --data-dir the
    // player's real data folder, which a test or a tool must never touch.
    if (value.empty()) {
      out.error = "option " + arg + " needs a value that is not empty";
      return out;
    }
    out.error = option->store(out.options, value);
    if (!out.error.empty()) return out;
  }
  return out;
}

}  // namespace engine
