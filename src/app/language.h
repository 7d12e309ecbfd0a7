// The player's language: every text the player sees goes through one
// catalogue, read from a gettext .po file (resources/languages/CODE.po),
// with the English of the code as the source and the fallback.
// Marking: `tr("Text")`, `trn("{n} life", "{n} lives", n)` for counts, and
// `fill(tr("Level {level}"), {{"level", "7"}})` for named placeholders.
// Depends on: nothing of the engine; the game picks the language at start-up.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vimbrel {

/// A plural rule: the C expression of a catalogue's "Plural-Forms" header.
class PluralRule final {
 public:
  struct Node;
  /// English's rule: two forms, the second for every n but 1.
  PluralRule();
  ~PluralRule();
  PluralRule(PluralRule&&) noexcept;
  PluralRule& operator=(PluralRule&&) noexcept;
  /// Reads "nplurals=N; plural=EXPR;"; nothing, with `error` set, when it is not sound.
  static std::optional<PluralRule> parse(std::string_view header, std::string* error);
  int count() const { return count_; }
  /// The form for `n`, always below count().
  int form(std::uint64_t n) const;

 private:
  int count_ = 2;
  std::unique_ptr<Node> expr_;
};

/// One language's translations.
class Catalogue final {
 public:
  /// Reads a .po text. Fuzzy entries and empty translations are left out (the
  /// English shows); a translation whose placeholders differ from its
  /// English is left out too, and named in `warnings`. Nothing, with `error`
  /// set to the line and what was wrong, when the text is damaged.
  static std::optional<Catalogue> parse(std::string_view text, std::string* error,
                                        std::vector<std::string>* warnings = nullptr);

  /// The translation of `english` (in `context`, when given), or nullptr.
  const std::string* find(std::string_view english, std::string_view context = {}) const;
  /// The plural form for `n` of the entry whose English singular is `english`, or nullptr.
  const std::string* findPlural(std::string_view english, std::uint64_t n) const;
  std::size_t size() const { return entries_.size(); }
  const PluralRule& plural() const { return plural_; }
  /// The English of every entry (with its context before a '\x04'), for checks.
  std::vector<std::string> keys() const;

 private:
  PluralRule plural_;
  std::unordered_map<std::string, std::vector<std::string>> entries_;
};

/// The languages shipped beside English, by code ("de", "pt_BR", ...).
const std::vector<std::string>& shippedLanguages();

/// A language's name in itself ("Deutsch", "Русский"), as a picker shows it.
std::string languageName(const std::string& code);
/// The language after `code` in a picker's round: English, then the shipped ones.
std::string nextLanguage(const std::string& code);

/// The shipped language a locale name asks for ("de_DE.UTF-8" -> "de",
/// "pt-BR" -> "pt_BR", "pt" -> "pt_BR", "en_GB" -> "en"), or nothing.
std::optional<std::string> languageForLocale(std::string_view locale);

/// The language of a run: the command line's code, else the data folder's
/// setting, else the first of the system's locales that we ship, else "en".
/// The option and the setting are taken as they are (an unknown one is
/// reported when it is used); the system's are matched by languageForLocale.
std::string pickLanguage(const std::optional<std::string>& option, const std::optional<std::string>& setting,
                         const std::vector<std::string>& systemLocales);

/// The data folder's file that keeps the player's choice of language.
inline constexpr const char* kLanguageSettingFile = "settings.json";
/// The language kept in the data folder's settings file, or nothing (with
/// `diagnostic` set when the file is there but cannot be used).
std::optional<std::string> readLanguageSetting(const std::filesystem::path& documents, std::string* diagnostic);
/// Keeps `code` as the player's language in the data folder's settings file.
bool writeLanguageSetting(const std::filesystem::path& documents, const std::string& code, std::string* error);

/// Makes `code` the language of the run, read from `folder`/CODE.po; "en"
/// needs no file. False, with `diagnostic` set, when the code is unknown or
/// its catalogue cannot be read: the run then speaks English.
bool useLanguage(const std::filesystem::path& folder, const std::string& code, std::string* diagnostic);
/// Makes `catalogue` the language of the run (nothing: English), under `code`.
void useCatalogue(std::string code, std::optional<Catalogue> catalogue);
/// The code of the run's language ("en" until another is used).
const std::string& currentLanguage();

/// Marks an English text for the catalogue where it stands in a table; the
/// text is translated where it is shown, with tr().
constexpr const char* N_(const char* english) { return english; }

/// The player's text for `english`.
std::string tr(std::string_view english);
/// The player's text for `english` where the same English means another
/// thing elsewhere (`context` tells which).
std::string trc(std::string_view context, std::string_view english);
/// The player's text for a count, in the language's plural form for `n`,
/// with "{n}" replaced by the number.
std::string trn(std::string_view singular, std::string_view plural, std::uint64_t n);
/// `text` with every "{name}" replaced by its value; unknown names stay.
std::string fill(std::string text, std::initializer_list<std::pair<std::string_view, std::string>> values);

}  // namespace vimbrel
