#include "engine/alert/text_wrap.h"

#include <algorithm>
#include <sstream>
#include <string_view>

#include "engine/display/utf8.h"

namespace engine {
namespace {

constexpr const char* kEllipsis = "...";

class Wrapper {
 public:
  Wrapper(TextMeasurer& measurer, const std::string& font, float size, float width)
      : measurer_(measurer), font_(font), size_(size), width_(width) {}

  void paragraph(const std::string& text) {
    // The words joined by single spaces: every line is a stretch of this.
    std::istringstream in(text);
    std::string words;
    for (std::string word; in >> word;) words += (words.empty() ? "" : " ") + word;
    // An empty paragraph (two newlines in a row) keeps its blank line.
    if (words.empty()) lines_.emplace_back();
    std::string_view rest = words;
    while (!rest.empty()) {
      const std::size_t fitting = measurer_.fit(font_, size_, rest, width_);
      if (fitting == rest.size()) {
        lines_.emplace_back(rest);
        return;
      }
      // A line ends after the last whole word that fits...
      if (const std::size_t space = rest.rfind(' ', fitting); space != std::string_view::npos && space > 0) {
        lines_.emplace_back(rest.substr(0, space));
        rest.remove_prefix(space + 1);
        continue;
      }
      // ...or, where not even the first word fits, inside it, at least one
      // character a line; its last piece begins a line that later words may join.
      const std::size_t wordEnd = std::min(rest.find(' '), rest.size());
      const std::size_t piece = std::max(fitting, utf8::next(rest, 0));
      if (piece < wordEnd) {
        lines_.emplace_back(rest.substr(0, piece));
        rest.remove_prefix(piece);
      } else {  // one character wider than a line: alone on it
        lines_.emplace_back(rest.substr(0, wordEnd));
        rest.remove_prefix(std::min(wordEnd + 1, rest.size()));
      }
    }
  }

  std::vector<std::string> take() { return std::move(lines_); }

 private:
  TextMeasurer& measurer_;
  const std::string& font_;
  float size_;
  float width_;
  std::vector<std::string> lines_;
};

}  // namespace

std::vector<std::string> wrapText(TextMeasurer& measurer, const std::string& font, float size,
                                  const std::string& text, float width) {
  if (text.empty()) return {};
  Wrapper wrapper(measurer, font, size, width);
  std::istringstream paragraphs(text);
  for (std::string paragraph; std::getline(paragraphs, paragraph);) {
    if (!paragraph.empty() && paragraph.back() == '\r') paragraph.pop_back();
    wrapper.paragraph(paragraph);
  }
  return wrapper.take();
}

std::string fitLine(TextMeasurer& measurer, const std::string& font, float size,
                    const std::string& line, float width) {
  auto fits = [&](const std::string& s) { return measurer.measure(font, size, s).x <= width; };
  if (fits(line)) return line;
  // The line up to a character end, without the spaces before it, and "...".
  auto cutAt = [&](std::size_t end) {
    std::string kept = line.substr(0, end);
    while (!kept.empty() && kept.back() == ' ') kept.pop_back();
    return kept + kEllipsis;
  };
  // The longest cut that fits: about where the line fits the width less the
  // ellipsis's own, then a step or two to the exact one.
  const float room = width - measurer.measure(font, size, kEllipsis).x;
  const std::size_t last = utf8::previous(line, line.size());
  std::size_t end = std::min(room > 0 ? measurer.fit(font, size, line, room) : 0, last);
  while (end < last && fits(cutAt(utf8::next(line, end)))) end = utf8::next(line, end);
  while (end > 0 && !fits(cutAt(end))) end = utf8::previous(line, end);
  return end > 0 ? cutAt(end) : kEllipsis;
}

}  // namespace engine
