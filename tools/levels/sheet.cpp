/*
 * Draws the asked levels on one contact sheet. It measures them, has a single headless game save a
 * picture of each into a temporary folder, and gives the captioned pictures, in rows by stage, to
 * the engine to draw. The folder's name carries the process number, so two runs at once keep
 * apart.
 */
#include <unistd.h>

#include <cstdio>

#include "engine/display/contact_sheet.h"
#include "engine/trace/trace.h"
#include "play/level_catalogue.h"
#include "workbench.h"

namespace vimbrel::levels {
namespace {

// "12  asks 2  1/20  fair 96%"
std::string caption(const LevelMeasure& m) {
  char text[96];
  if (!m.problem.empty()) {
    std::snprintf(text, sizeof text, "%d  cannot be played", m.level);
  } else {
    // Fairness is a share of one: 0.96 prints as 96%.
    std::snprintf(text, sizeof text, "%d  asks %d%s  %zu/%zu win  fair %.0f%%", m.level, m.toSelect,
                  m.countHidden ? "*" : "", m.askedWins, m.askedForecasts, m.fairness * 100);
  }
  return text;
}

}  // namespace

int Workbench::sheet(const std::vector<int>& levels, const std::filesystem::path& file) {
  const auto measures = measured(levels, true);
  if (measures.empty()) return 2;
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("vimbrel-sheet-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::vector<engine::SheetRow> rows;
  std::string error;
  {
    // The pictures come from one headless game, let go of before the sheet is drawn.
    auto runner = ForecastRunner::open(settings_.resources, &error);
    if (!runner) {
      std::fprintf(stderr, "vimbrel-levels: %s\n", error.c_str());
      return 2;
    }
    for (const LevelMeasure& m : measures) {
      const int stage = levelInfo(m.level).stage;
      const std::string title =
          "Stage " + std::to_string(stage) + (stage == 4 ? "   (* the count is hidden from the player)" : "");
      // A row opens when the title differs from the last row's, so the order of the measures
      // counts: stages 1, 1, 2 give two rows, but 1, 2, 1 would give three.
      if (rows.empty() || rows.back().title != title) rows.push_back({title, {}});
      const auto picture = folder / ("level" + std::to_string(m.level) + ".png");
      const nlohmann::json* record = designs_.recordOf(m.level);
      if (!record || !runner->picture(*record, m.level, picture, &error)) {
        std::fprintf(stderr, "vimbrel-levels: level %d: %s\n", m.level, record ? error.c_str() : "no design");
        return 2;
      }
      rows.back().pictures.push_back({picture, caption(m)});
    }
  }
  engine::Trace trace;
  const bool saved = engine::saveContactSheet(rows, {}, settings_.resources, trace, file, &error);
  std::error_code ec;
  // Comes before the result is looked at, so the pictures go whether or not the sheet was saved;
  // passing ec keeps a failed removal from throwing.
  std::filesystem::remove_all(folder, ec);
  if (!saved) {
    std::fprintf(stderr, "vimbrel-levels: %s\n", error.c_str());
    return 2;
  }
  std::printf("wrote the contact sheet of %zu levels to %s\n", measures.size(), file.string().c_str());
  return 0;
}

}  // namespace vimbrel::levels
