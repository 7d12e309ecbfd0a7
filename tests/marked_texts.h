// The texts marked for the catalogue in the game's own sources (tr, trc,
// trn and N_), read from the source files as the translators' tools do.
#pragma once

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support.h"

namespace testing_support {

inline const std::filesystem::path kSources = std::filesystem::path(VIMBREL_SOURCE_RESOURCES).parent_path() / "src";

/// The texts marked in the game's sources.
struct Marked {
  std::set<std::string> texts;  // tr, trc (as CONTEXT\x04TEXT) and N_
  std::set<std::pair<std::string, std::string>> plurals;       // trn's singular and plural
};

inline std::string unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char c = s[++i];
      out += c == 'n' ? '\n' : c;
    } else {
      out += s[i];
    }
  }
  return out;
}

inline std::vector<std::filesystem::path> gameSources() {
  std::vector<std::filesystem::path> out;
  for (const char* folder : {"app", "play", "screens", "services", "top"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kSources / folder)) {
      const auto ext = entry.path().extension();
      // The catalogue's own files show no text; their comments show how to mark one.
      if (entry.path().stem() == "language") continue;
      if (ext == ".cpp" || ext == ".h") out.push_back(entry.path());
    }
  }
  return out;
}

// The source with adjacent literals joined ("a" "b" -> "ab"), as the compiler does.
inline std::string joinedSource(const std::filesystem::path& file) {
  static const std::regex adjacent(R"re("\s*\n\s*")re");
  return std::regex_replace(testing_support::readFile(file), adjacent, "");
}

inline Marked markedTexts() {
  Marked out;
  static const std::regex text(R"re(\b(tr|N_)\("((?:[^"\\]|\\.)*)"\))re");
  static const std::regex context(R"re(\btrc\("((?:[^"\\]|\\.)*)",\s*"((?:[^"\\]|\\.)*)"\))re");
  static const std::regex plural(R"re(\btrn\("((?:[^"\\]|\\.)*)",\s*"((?:[^"\\]|\\.)*)")re");
  for (const auto& file : gameSources()) {
    const std::string s = joinedSource(file);
    for (std::sregex_iterator m(s.begin(), s.end(), text), end; m != end; ++m) out.texts.insert(unescape((*m)[2]));
    for (std::sregex_iterator m(s.begin(), s.end(), context), end; m != end; ++m)
      out.texts.insert(unescape((*m)[1]) + '\x04' + unescape((*m)[2]));
    for (std::sregex_iterator m(s.begin(), s.end(), plural), end; m != end; ++m)
      out.plurals.insert({unescape((*m)[1]), unescape((*m)[2])});
  }
  return out;
}

}  // namespace testing_support
