#include "engine/runtime/options.h"

#include <charconv>
#include <optional>

namespace engine {
namespace {

// "960x720": two whole numbers of pixels, each from 1 to 16384.
std::optional<PixelSize> parseSize(const std::string& v) {
  const auto x = v.find('x');
  if (x == std::string::npos) return std::nullopt;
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
  Options& o = out.options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
        out.error = "option " + arg + " needs a value";
        return false;
      }
      into = args[++i];
      // An empty value would quietly mean "the default": for --data-dir the
      // player's real data folder, which a test or a tool must never touch.
      if (into.empty()) {
        out.error = "option " + arg + " needs a value that is not empty";
        return false;
      }
      return true;
    };
    std::string v;
    if (arg == "--headless") {
      o.headless = true;
    } else if (arg == "--debug") {
      o.debug = true;
    } else if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--version") {
      o.version = true;
    } else if (arg == "--frames") {
      if (!value(v)) return out;
      long long n = 0;
      auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
      if (ec != std::errc() || end != v.data() + v.size() || n < 0) {
        out.error = "option --frames needs a whole number of frames, not \"" + v + "\"";
        return out;
      }
      o.frames = n;
    } else if (arg == "--data-dir") {
      if (!value(v)) return out;
      o.dataDir = v;
    } else if (arg == "--resources") {
      if (!value(v)) return out;
      o.resources = v;
    } else if (arg == "--language") {
      if (!value(v)) return out;
      o.language = v;
    } else if (arg == "--scene") {
      if (!value(v)) return out;
      o.scene = v;
    } else if (arg == "--script") {
      if (!value(v)) return out;
      o.script = v;
    } else if (arg == "--trace") {
      if (!value(v)) return out;
      o.trace = v;
    } else if (arg == "--screenshot") {
      if (!value(v)) return out;
      o.screenshot = v;
    } else if (arg == "--size") {
      if (!value(v)) return out;
      o.size = parseSize(v);
      if (!o.size) {
        out.error = "option --size needs the width and height in pixels, like 960x720, not \"" + v + "\"";
        return out;
      }
    } else if (arg == "--platform") {
      if (!value(v)) return out;
      auto platform = parsePlatform(v);
      if (!platform) {
        out.error = "option --platform takes desktop, ios, android or web, not \"" + v + "\"";
        return out;
      }
      o.platform = *platform;
    } else {
      out.error = "unknown option \"" + arg + "\"";
      return out;
    }
  }
  return out;
}

}  // namespace engine
