// The play-test verbs: what a blind play-tester gets, and nothing more. A
// still picture of a level as the player first sees it, with a small tag
// over each man naming him, and a forecast played through the game as a
// player would, told as a watcher would see it: who burst when, and the
// outcome. Neither says anything of the answer or the tool's measures.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "top/forecast_runner.h"

namespace vimbrel::levels {

/// A forecast as a play-tester names it, "3,1,2": men by their tags, which
/// number them in reading order (`tagged`: the placement index of tag n at
/// n - 1), turned into placement indices. Empty, with a message, when it names
/// a man the level does not show or one twice, none at all, or more men than
/// the level lets a player choose.
std::optional<Forecast> parseForecast(const std::string& text, const std::vector<int>& tagged,
                                      int level, std::string* error);

/// "960x720": the screen in pixels, each side from 1 to 16384.
std::optional<ScreenPixels> parseScreen(const std::string& text);

/// Writes level `level` (built from `record`) as the player first sees it,
/// men tagged, to a PNG of `screen` pixels. 0 when written, 2 otherwise.
int stillPicture(const std::filesystem::path& resources, const nlohmann::json& record, int level,
                 const std::filesystem::path& file, ScreenPixels screen, std::ostream& err);

/// Plays the forecast through the game and prints the bursts and the
/// outcome; with `framesDir`, a PNG of the screen every 0.25 s until the
/// outcome shows. 0 when it was played, 2 when it could not be.
int playForecast(const std::filesystem::path& resources, const nlohmann::json& record, int level,
                 const std::string& forecast, const std::optional<std::filesystem::path>& framesDir,
                 ScreenPixels screen, std::ostream& out, std::ostream& err);

}  // namespace vimbrel::levels
