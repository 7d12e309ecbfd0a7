// Timed input from a file: one event a line, "<ms> <verb> <arguments>", in
// game time and content units. The engine knows the finger verbs; the game
// adds its own (answers to the sandboxed services). Lines starting with '#'
// are comments.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace engine {

class Script final {
 public:
  using Handler = std::function<void(const std::vector<std::string>& args)>;

  /// A verb and how many arguments it takes (-1: one or more, the rest of the line as words).
  void addVerb(const std::string& verb, int argumentCount, Handler handler, bool numeric = false);

  /// Reads and checks the whole file; on a bad line the error names it.
  bool load(const std::filesystem::path& file, std::string* error);
  bool parse(const std::string& text, const std::string& name, std::string* error);

  /// Runs every event due by this game time, in file order.
  void runDue(double nowMs);
  bool finished() const { return next_ >= events_.size(); }

 private:
  struct Verb {
    int argumentCount = 0;
    bool numeric = false;
    Handler handler;
  };
  struct Event {
    double ms = 0;
    std::string verb;
    std::vector<std::string> args;
  };

  std::map<std::string, Verb> verbs_;
  std::vector<Event> events_;
  std::size_t next_ = 0;
};

}  // namespace engine
