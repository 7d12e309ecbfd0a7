#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

#include "app/game.h"
#include "editor/level_check.h"
#include "engine/display/display.h"
#include "engine/runtime/child_process.h"
#include "engine/runtime/engine.h"
#include "engine/storage/files.h"
#include "play/level_design.h"

namespace vimbrel {
namespace {

// The editor's designs as a design file, for the level tool to read.
constexpr const char* kCheckFile = "editorCheck.json";
constexpr engine::Color kPlate{0, 0, 0, 0.7f};
constexpr engine::Color kYellow{1, 0.95f, 0, 1};

std::filesystem::path levelTool() {
  std::error_code ec;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
  return (ec ? std::filesystem::path(".") : program.parent_path()) / "vimbrel-levels";
}

std::string percent(double rate) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f%%", rate * 100);
  return text;
}

}  // namespace

namespace editor {

std::vector<std::string> checkAnswer(int level, const std::string& output, int status) {
  auto number = [](const nlohmann::json& j, const char* key) {
    const auto it = j.find(key);
    return it != j.end() && it->is_number() ? it->get<double>() : 0.0;
  };
  const std::string name = "Level " + std::to_string(level);
  // The tool writes one JSON object for the level; anything else is what went wrong.
  std::istringstream lines(output);
  std::string firstProblem;
  for (std::string line; std::getline(lines, line);) {
    const auto measure = nlohmann::json::parse(line, nullptr, false);
    if (!measure.is_object() || number(measure, "level") != level) {
      if (firstProblem.empty() && !line.empty()) firstProblem = line;
      continue;
    }
    if (const auto problem = measure.find("problem"); problem != measure.end()) {
      return {name + " cannot be checked:", problem->is_string() ? problem->get<std::string>() : problem->dump()};
    }
    const auto wins = static_cast<long>(number(measure, "askedWins"));
    const auto forecasts = static_cast<long>(number(measure, "askedForecasts"));
    if (wins == 0) return {name + ": none of " + std::to_string(forecasts) + " forecasts wins", "It cannot be won"};
    return {name + ": " + std::to_string(wins) + " of " + std::to_string(forecasts) +
                (forecasts == 1 ? " forecast wins" : " forecasts win"),
            "A blind guess wins " + percent(number(measure, "winRate")) + " of the time"};
  }
  return {"The level tool gave no answer (exit " + std::to_string(status) + ")",
          firstProblem.empty() ? "and wrote nothing" : firstProblem};
}

void LevelCheck::start(int level, engine::Handle<engine::Group> layer) {
  if (process_.lock()) return;  // one check at a time
  layer_ = std::move(layer);
  std::string error;
  const auto file = game_.engine.folders().document(kCheckFile);
  if (!engine::files::writeJson(file, game_.levelDesign, &error)) {
    show({"The check could not start:", error});
    return;
  }
  const std::vector<std::string> arguments{"measure",     std::to_string(level), "--design", file.string(),
                                           "--resources", game_.engine.folders().resources.string(),
                                           "--json",      "--no-fairness"};
  std::shared_ptr<engine::ChildProcess> tool = engine::ChildProcess::start(levelTool(), arguments, &error);
  if (!tool) {
    show({"The check could not start:", error});
    return;
  }
  process_ = tool;
  show({"Checking level " + std::to_string(level) + "...", ""});
  game_.engine.trace().write("check", {{"level", level}});
  if (game_.engine.options().headless) {
    // Frames run as fast as they can: a script sees the answer in the next one,
    // however long the tool takes.
    tool->wait();
  }
  // The listener owns the tool's process: leaving the level stops it.
  auto& frames = game_.engine.frameListeners();
  auto listener = std::make_shared<engine::ListenerId>(0);
  *listener = frames.add([this, tool, listener, level, file] {
    if (!tool->poll()) return;
    std::error_code ec;
    std::filesystem::remove(file, ec);  // read by now; a stale copy would only mislead
    const std::vector<std::string> answer = checkAnswer(level, tool->output(), tool->status());
    game_.engine.trace().write("check", {{"level", level}, {"answer", answer}});
    show(answer);
    game_.engine.frameListeners().remove(*listener);  // last: this lets go of the process and of this closure
  });
}

void LevelCheck::dismiss() {
  if (auto* answer = panel_.get()) answer->removeSelf();
}

void LevelCheck::show(const std::vector<std::string>& lines) {
  if (auto* old = panel_.get()) old->removeSelf();
  engine::Group* layer = layer_.get();
  if (!layer) return;
  auto& display = game_.engine.display();
  engine::Group& panel = display.newGroup(layer);
  constexpr float kX = 240, kY = 150;  // under the palette, clear of the men on the floor
  display.newRect(panel, kX, kY, 300, 36).setFillColor(kPlate);
  for (std::size_t i = 0; i < lines.size() && i < 2; ++i) {
    display.newText(panel, lines[i], kX, kY - 8 + 15 * static_cast<float>(i), kFontName, 11).setFillColor(kYellow);
  }
  // It takes no touches, so the pieces beneath it can still be edited; the
  // next edit puts it away, as the answer no longer holds.
  panel_ = panel.groupHandle();
}

}  // namespace editor
}  // namespace vimbrel
