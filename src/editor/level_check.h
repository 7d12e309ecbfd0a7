// What the level tool's measure of one level comes to for the designer:
// two lines, how many forecasts win and how often a blind guess does, or
// what went wrong.
#pragma once

#include <string>
#include <vector>

namespace vimbrel::editor {

/// The tool's output (one JSON object a level, among whatever else it
/// wrote) and exit status, read for `level`.
std::vector<std::string> checkAnswer(int level, const std::string& output, int status);

}  // namespace vimbrel::editor
