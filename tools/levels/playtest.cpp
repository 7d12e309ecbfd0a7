/*
 * Turns a level into a tagged picture, or plays one typed forecast and prints the bursts and the
 * outcome. Both verbs open the game through the same helper, which switches the men's tags on
 * first. When playing, the list of men in reading order ties the steps together: it turns typed
 * tags into placement indices before the run, and struck men back into tags afterwards. Results go
 * to `out`, while messages and the frame count go to `err`.
 */
#include "playtest.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ostream>

#include "play/level_catalogue.h"

namespace vimbrel::levels {
namespace {

// A player sees a man burst this long after the strike.
constexpr double kBurstAfterMs = 100;
// The closing message of playForecast spells this out as "0.25 s", so the two must change
// together.
constexpr double kFrameEveryMs = 250;
// Long enough for any attempt to end: every attempt ends within seconds of
// its last strike or when everything has come to rest.
constexpr double kWatchAtMostMs = 120000;

std::string secondsText(double ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", ms / 1000);
  return text;
}

// Null means the message is already printed, so callers only have to return 2.
std::unique_ptr<ForecastRunner> taggedRunner(const std::filesystem::path& resources,
                                             ScreenPixels screen, std::ostream& err) {
  std::string error;
  auto runner = ForecastRunner::open(resources, &error, screen);
  if (!runner) {
    err << "vimbrel-levels: the game cannot start: " << error << "\n";
    return nullptr;
  }
  runner->tagMen(true);
  return runner;
}

bool makeFramesFolder(const std::filesystem::path& framesDir, std::ostream& err) {
  std::error_code ec;
  // The return value is no test of success, since it is also false when the folder already exists;
  // `ec` and the check below decide.
  std::filesystem::create_directories(framesDir, ec);
  if (ec || !std::filesystem::is_directory(framesDir)) {
    err << "vimbrel-levels: cannot make the frames folder " << framesDir.string() << ": "
        << ec.message() << "\n";
    return false;
  }
  return true;
}

// What a watcher learns: each man who bursts, named by his tag, then the outcome.
void printWatched(const Attempt& attempt, const std::vector<int>& tagged, std::ostream& out) {
  for (const Strike& strike : attempt.strikes) {
    const double burst = strike.ms + kBurstAfterMs;
    // A man struck in the last moment before the outcome has not burst yet.
    const auto tag = std::find(tagged.begin(), tagged.end(), strike.man) - tagged.begin() + 1;
    // With the outcome at 5000 ms, a strike at 4900 is still printed, and one at 4950 is left out.
    if (burst <= attempt.ms) out << "man " << tag << " at " << secondsText(burst) << "\n";
  }
  out << (attempt.result.empty() ? "NO OUTCOME after " + secondsText(attempt.ms) : attempt.result)
      << "\n";
}

}  // namespace

std::optional<ScreenPixels> parseScreen(const std::string& text) {
  const auto x = text.find('x');
  if (x == std::string::npos) return std::nullopt;
  auto whole = [](const char* from, const char* to, int& n) {
    auto [end, ec] = std::from_chars(from, to, n);
    // Requiring `end == to` refuses trailing text, so "960x720x2" fails on its second half; an
    // empty side or an overflowing number fails through `ec`.
    return ec == std::errc() && end == to && n >= 1 && n <= 16384;
  };
  ScreenPixels screen;
  if (!whole(text.data(), text.data() + x, screen.width) ||
      !whole(text.data() + x + 1, text.data() + text.size(), screen.height)) {
    return std::nullopt;
  }
  return screen;
}

std::optional<Forecast> parseForecast(const std::string& text, const std::vector<int>& tagged,
                                      int level, std::string* error) {
  const LevelInfo info = levelInfo(level);
  const std::size_t most =
      info.hidesMenCount ? tagged.size() : static_cast<std::size_t>(info.toSelect);
  Forecast forecast;
  std::size_t at = 0;
  // `<=` lets an empty last part be seen: "3,1," comes round once more with `at` equal to the size
  // and is refused, as is an empty text. After a proper last part `at` is size + 1 and the loop
  // ends.
  while (at <= text.size()) {
    const std::size_t comma = std::min(text.find(',', at), text.size());
    const std::string part = text.substr(at, comma - at);
    int man = 0;
    std::size_t used = 0;
    try {
      man = std::stoi(part, &used);
    } catch (const std::exception&) {
      // stoi throws on text that is no number and on overflow; zero here makes the length check
      // below refuse both.
      used = 0;
    }
    if (part.empty() || used != part.size()) {
      *error = "a forecast is men's numbers separated by commas, like 3,1,2, not \"" + text + "\"";
      return std::nullopt;
    }
    if (man < 1 || static_cast<std::size_t>(man) > tagged.size()) {
      *error = "level " + std::to_string(level) + " has no man " + part + " (its men are 1 to " +
               std::to_string(tagged.size()) + ")";
      return std::nullopt;
    }
    if (std::find(forecast.begin(), forecast.end(), man) != forecast.end()) {
      *error = "the forecast names man " + part + " twice";
      return std::nullopt;
    }
    forecast.push_back(man);
    at = comma + 1;
  }
  // Only too many men is an error here; a forecast shorter than the asked count passes.
  if (forecast.size() > most) {
    *error = "level " + std::to_string(level) + " lets a player choose at most " +
             std::to_string(most) + " men, and the forecast names " +
             std::to_string(forecast.size());
    return std::nullopt;
  }
  // Translated last, because the range and duplicate checks above compare tags. With tagged {4, 2,
  // 7}, "3,1" becomes {7, 4}.
  for (int& man : forecast) man = tagged[static_cast<std::size_t>(man - 1)];
  return forecast;
}

int stillPicture(const std::filesystem::path& resources, const nlohmann::json& record, int level,
                 const std::filesystem::path& file, ScreenPixels screen, std::ostream& err) {
  auto runner = taggedRunner(resources, screen, err);
  if (!runner) return 2;
  std::string error;
  if (!runner->picture(record, level, file, &error)) {
    err << "vimbrel-levels: " << error << "\n";
    return 2;
  }
  return 0;
}

int playForecast(const std::filesystem::path& resources, const nlohmann::json& record, int level,
                 const std::string& text, const std::optional<std::filesystem::path>& framesDir,
                 ScreenPixels screen, std::ostream& out, std::ostream& err) {
  auto runner = taggedRunner(resources, screen, err);
  if (!runner) return 2;
  const std::vector<int> tagged = runner->menInReadingOrder(record, level);
  if (tagged.empty()) {
    err << "vimbrel-levels: level " << level << " cannot be built\n";
    return 2;
  }
  std::string error;
  const auto forecast = parseForecast(text, tagged, level, &error);
  if (!forecast) {
    err << "vimbrel-levels: " << error << "\n";
    return 2;
  }
  // Made only once the forecast has parsed, so a mistyped one leaves no folder behind.
  if (framesDir && !makeFramesFolder(*framesDir, err)) return 2;
  PlayOptions options;
  options.limitMs = kWatchAtMostMs;
  // The frame callback holds these by reference, so they must outlive the call to play.
  int written = 0;
  double nextFrameMs = 0;
  std::string frameError;
  if (framesDir) {
    // The screen as it is at 0.00 s, 0.25 s, ...: the first frame whose time
    // has reached each mark, and the one in which the outcome shows.
    options.onFrame = [&](double ms, bool outcome) {
      // After a failed screenshot no more are tried. The outcome's frame is written even between
      // marks.
      if (!frameError.empty() || (!outcome && ms + 1e-6 < nextFrameMs)) return;
      char name[32];
      std::snprintf(name, sizeof name, "frame-%04d.png", written);
      if (!runner->screenshot(*framesDir / name, &frameError)) return;
      // Counted only after a successful write, so file names have no gaps. The mark then moves
      // past the current time: a frame at 760 ms sets the next to 1000, giving one picture however
      // many marks were skipped.
      ++written;
      while (nextFrameMs <= ms + 1e-6) nextFrameMs += kFrameEveryMs;
    };
  }
  const Attempt attempt = runner->play(record, level, *forecast, options);
  if (!attempt.chosen) {
    err << "vimbrel-levels: the game did not let every man of the forecast be chosen\n";
    return 2;
  }
  // The callback cannot end the run, so a failed picture is reported only here, before anything
  // reaches `out`.
  if (!frameError.empty()) {
    err << "vimbrel-levels: " << frameError << "\n";
    return 2;
  }
  printWatched(attempt, tagged, out);
  if (framesDir) {
    err << "wrote " << written << " frames, one every 0.25 s, to " << framesDir->string() << "\n";
  }
  return 0;
}

}  // namespace vimbrel::levels
