#include "engine/alert/text_wrap.h"

#include <sstream>

namespace engine {
namespace {

constexpr const char* kEllipsis = "...";

bool continuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Byte offsets of UTF-8 characters, so a word is never cut inside one.
std::size_t nextCharacter(const std::string& s, std::size_t i) {
  ++i;
  while (i < s.size() && continuationByte(s[i])) ++i;
  return i;
}

std::size_t previousCharacter(const std::string& s, std::size_t i) {
  if (i == 0) return 0;
  --i;
  while (i > 0 && continuationByte(s[i])) --i;
  return i;
}

class Wrapper {
 public:
  Wrapper(TextMeasurer& measurer, const std::string& font, float size, float width)
      : measurer_(measurer), font_(font), size_(size), width_(width) {}

  void paragraph(const std::string& text) {
    std::istringstream words(text);
    std::string line;
    for (std::string word; words >> word;) {
      if (line.empty()) {
        line = startWith(word);
      } else if (std::string joined = line + ' ' + word; fits(joined)) {
        line = std::move(joined);
      } else {
        lines_.push_back(std::move(line));
        line = startWith(word);
      }
    }
    // An empty paragraph (two newlines in a row) keeps its blank line.
    lines_.push_back(std::move(line));
  }

  std::vector<std::string> take() { return std::move(lines_); }

 private:
  bool fits(const std::string& s) const { return measurer_.measure(font_, size_, s).x <= width_; }

  // A word that begins a line; one too wide for any line is broken between
  // characters, and its last piece is what the next word may join.
  std::string startWith(const std::string& word) {
    if (fits(word)) return word;
    std::string piece;
    for (std::size_t i = 0; i < word.size();) {
      const std::size_t next = nextCharacter(word, i);
      std::string character = word.substr(i, next - i);
      // At least one character a line, even where not one fits.
      if (!piece.empty() && !fits(piece + character)) {
        lines_.push_back(std::move(piece));
        piece.clear();
      }
      piece += character;
      i = next;
    }
    return piece;
  }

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
  std::size_t end = line.size();
  while (end > 0) {
    end = previousCharacter(line, end);
    std::string kept = line.substr(0, end);
    while (!kept.empty() && kept.back() == ' ') kept.pop_back();
    if (fits(kept + kEllipsis)) return kept + kEllipsis;
  }
  return kEllipsis;
}

}  // namespace engine
