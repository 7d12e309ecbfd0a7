#include "engine/runtime/script.h"

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>

#include "engine/storage/number_text.h"

namespace engine {
namespace {

// A plain decimal number ("12", "-3.5", "2e3"): no hex, nan, inf or spaces.
// Read with strtod, as not every standard library offers from_chars for
// floating point (the web build's does not).
std::optional<double> readDecimal(const std::string& s) {
  if (s.empty() || s.find_first_not_of("0123456789.eE+-") != std::string::npos) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size()) return std::nullopt;
  return v;
}

// A time in ms: a plain decimal number, not negative.
std::optional<double> readTime(const std::string& s) {
  const auto v = readDecimal(s);
  if (!v || !std::isfinite(*v) || *v < 0) return std::nullopt;
  return v;
}

// An argument of a numeric verb: a plain decimal number that a float holds,
// so that the verb can read it with std::stof, which throws on values out of
// a float's range (subnormal ones included).
bool isNumber(const std::string& s) {
  const auto v = readDecimal(s);
  if (!v) return false;
  const float f = static_cast<float>(*v);
  return std::isfinite(f) && (*v == 0 || std::isnormal(f));
}

// A word of a bad line as its message shows it: a line may hold a word of
// megabytes, and the message only has to say which one.
std::string shown(const std::string& word) {
  constexpr std::size_t kShownBytes = 40;
  if (word.size() <= kShownBytes) return "\"" + word + "\"";
  return "\"" + word.substr(0, kShownBytes) + "...\" (" + std::to_string(word.size()) + " bytes)";
}

}  // namespace

void Script::addVerb(const std::string& verb, int argumentCount, Handler handler, bool numeric) {
  verbs_[verb] = Verb{argumentCount, numeric, std::move(handler)};
}

bool Script::load(const std::filesystem::path& file, std::string* error) {
  std::ifstream in(file, std::ios::binary);
  std::error_code ec;
  if (!in || std::filesystem::is_directory(file, ec)) {
    *error = "cannot read the script " + file.string();
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  return parse(text.str(), file.string(), error);
}

bool Script::parse(const std::string& text, const std::string& name, std::string* error) {
  std::vector<Event> events;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  double lastMs = 0;
  while (std::getline(lines, line)) {
    ++number;
    auto where = [&] { return name + ":" + std::to_string(number) + ": "; };
    std::istringstream words(line);
    std::vector<std::string> parts;
    for (std::string w; words >> w;) parts.push_back(w);
    if (parts.empty() || parts[0][0] == '#') continue;
    const std::optional<double> time = readTime(parts[0]);
    if (!time) {
      *error = where() + "a line starts with a time in ms, not " + shown(parts[0]);
      return false;
    }
    if (parts.size() < 2) {
      *error = where() + "a verb must follow the time";
      return false;
    }
    auto verb = verbs_.find(parts[1]);
    if (verb == verbs_.end()) {
      std::string known;
      for (const auto& [k, v] : verbs_) known += (known.empty() ? "" : ", ") + k;
      *error = where() + "unknown verb " + shown(parts[1]) + " (known: " + known + ")";
      return false;
    }
    std::vector<std::string> args(parts.begin() + 2, parts.end());
    const int want = verb->second.argumentCount;
    if ((want >= 0 && static_cast<int>(args.size()) != want) || (want < 0 && args.empty())) {
      *error = where() + "\"" + parts[1] + "\" takes " + (want < 0 ? "arguments" : std::to_string(want) + " argument(s)") +
               ", not " + std::to_string(args.size());
      return false;
    }
    if (verb->second.numeric) {
      for (const auto& a : args) {
        if (!isNumber(a)) {
          *error = where() + "\"" + parts[1] + "\" takes numbers, not " + shown(a);
          return false;
        }
      }
    }
    const double ms = *time;
    if (ms < lastMs) {
      *error = where() + "times must not go backwards (" + shown(parts[0]) + " after " + numberText(lastMs) + ")";
      return false;
    }
    lastMs = ms;
    events.push_back({ms, parts[1], std::move(args)});
  }
  events_ = std::move(events);
  next_ = 0;
  return true;
}

void Script::runDue(double nowMs) {
  while (next_ < events_.size() && events_[next_].ms <= nowMs + 1e-6) {
    const Event& e = events_[next_++];
    verbs_.at(e.verb).handler(e.args);
  }
}

}  // namespace engine
