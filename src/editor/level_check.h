// The check of the level being edited (key C): the level tool measures the
// record as it is stored, in a process of its own so the editor goes on
// while it plays, and its answer comes to two lines for the designer: how
// many forecasts win and how often a blind guess does, or what went wrong.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/display/handle.h"

namespace engine {
class ChildProcess;
class Group;
}  // namespace engine

namespace vimbrel {
class Game;
}  // namespace vimbrel

namespace vimbrel::editor {

class LevelCheck final {
 public:
  explicit LevelCheck(Game& game) : game_(game) {}

  /// Has the level tool measure `level` of the design table as it stands and
  /// shows its answer in `layer`; one check at a time.
  void start(int level, engine::Handle<engine::Group> layer);
  /// Puts the answer away: it told of the level before an edit.
  void dismiss();

 private:
  void show(const std::vector<std::string>& lines);

  Game& game_;
  // The check running now (owned by its frame listener), and its answer on screen.
  std::weak_ptr<engine::ChildProcess> process_;
  engine::Handle<engine::Group> layer_;
  engine::Handle<engine::Group> panel_;
};

/// The tool's output (one JSON object a level, among whatever else it
/// wrote) and exit status, read for `level`.
std::vector<std::string> checkAnswer(int level, const std::string& output, int status);

}  // namespace vimbrel::editor
