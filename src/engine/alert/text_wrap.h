// Text wrapping: breaks a text into lines that fit a width, measured in the
// font they will be drawn in.
// Depends on: the display tree's text measurer.
#pragma once

#include <string>
#include <vector>

#include "engine/display/display_object.h"

namespace engine {

/// The lines of `text` in this font and size, none wider than `width`: broken
/// at spaces, words kept whole; a word wider than a line alone is broken
/// between its characters. A newline in the text always starts a new line.
/// An empty text has no lines.
std::vector<std::string> wrapText(TextMeasurer& measurer, const std::string& font, float size,
                                  const std::string& text, float width);

/// `line` as it is if it fits `width`, else cut short and ended with "...".
std::string fitLine(TextMeasurer& measurer, const std::string& font, float size,
                    const std::string& line, float width);

}  // namespace engine
