// The player's language: the .po reader with its plural rules and
// placeholders, the choice of the language, the fallback to English, and
// the shipped catalogues against the texts marked in the sources.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/language.h"
#include "engine/storage/files.h"
#include "marked_texts.h"
#include "support.h"

using testing_support::TempDir;
using vimbrel::Catalogue;
using vimbrel::PluralRule;
using testing_support::gameSources;
using testing_support::joinedSource;
using testing_support::markedTexts;

namespace {

// The catalogues are read from the resources in the source tree, through the path the build passes
// in as a macro. The tests so check the .po files as they are stored, whatever folder the run
// starts in.
const std::filesystem::path kLanguages = std::filesystem::path(VIMBREL_SOURCE_RESOURCES) / "languages";

// Leaves the run's language English whatever a test did.
struct LanguageTest : ::testing::Test {
  // The catalogue in use is shared by the whole run: useCatalogue replaces it, and tr and trn read
  // it. GoogleTest calls TearDown after a failed ASSERT too, so a test that stops halfway leaves
  // no Russian or German texts to the next one. A test that installs a catalogue needs this
  // fixture.
  void TearDown() override { vimbrel::useCatalogue("en", std::nullopt); }
};

// A text that does not parse fails the test with the reader's own error, yet the helper still has
// to return something. It gives back an empty Catalogue, and the lookups of the calling test then
// fail in their turn.
Catalogue parsed(const std::string& text) {
  std::string error;
  auto c = Catalogue::parse(text, &error);
  EXPECT_TRUE(c) << error;
  return c ? std::move(*c) : Catalogue();
}

// The header is the entry whose msgid is empty; its msgstr carries the plural rule. Under this
// rule 1 and 21 take form 0, 2 to 4 and 22 take form 1, and the rest, 11 to 14 among them, take
// form 2. The blank line at the end lets a test append its entries directly.
const char* kRussianHeader =
    "msgid \"\"\nmsgstr \"\"\n\"Language: ru\\n\"\n"
    "\"Plural-Forms: nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && "
    "(n%100<10 || n%100>=20) ? 1 : 2);\\n\"\n\n";

// Each rule is parsed from the value of a Plural-Forms header and asked for the form of a count,
// the index of the msgstr to show. The counts sit where the languages part, above all at 0 and in
// the teens.
TEST_F(LanguageTest, PluralRulesPickTheFormOfEveryCount) {
  std::string error;
  auto russian = PluralRule::parse(
      "nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);", &error);
  auto french = PluralRule::parse("nplurals=2; plural=(n > 1);", &error);
  auto none = PluralRule::parse("nplurals=1; plural=0;", &error);
  ASSERT_TRUE(russian && french && none) << error;
  struct Case {
    std::uint64_t n;
    int russian, french, english;
  };
  // In Russian 111 ends in 1, but 111 % 100 is 11, so the first test fails; its last digit is
  // below 2, so the second fails too and form 2 is left. 22 ends in 2 and 22 % 100 is at least 20,
  // which gives form 1, while 12 falls between 10 and 19 and gets form 2.
  for (const Case& c : {Case{0, 2, 0, 1}, {1, 0, 0, 0}, {2, 1, 1, 1}, {4, 1, 1, 1}, {5, 2, 1, 1}, {11, 2, 1, 1},
                        {12, 2, 1, 1}, {21, 0, 1, 1}, {22, 1, 1, 1}, {111, 2, 1, 1}, {1000, 2, 1, 1}}) {
    EXPECT_EQ(russian->form(c.n), c.russian) << c.n;
    EXPECT_EQ(french->form(c.n), c.french) << c.n;
    // A PluralRule built without a header is the English one: form 0 for exactly one, form 1 for
    // the rest. Zero is where it differs from French, which counts 0 with the singular.
    EXPECT_EQ(PluralRule().form(c.n), c.english) << c.n;
    EXPECT_EQ(none->form(c.n), 0);
  }
  // A rule that names a form past the last, or divides by zero, still picks a form.
  auto slip = PluralRule::parse("nplurals=2; plural=n % 0 + 7;", &error);
  ASSERT_TRUE(slip) << error;
  // With nplurals=2 the forms are 0 and 1, so a result past them is held at 1, the last. An index
  // beyond that would name a msgstr that no entry of the catalogue has.
  EXPECT_EQ(slip->form(3), 1);
}

TEST_F(LanguageTest, UnsoundPluralRulesAreRefused) {
  // In turn: no nplurals, no plural, no form at all, a count that is no number, an unclosed
  // parenthesis, a choice without its second branch, an assignment, and a variable other than n.
  // The last header opens 100000 parentheses; a parser that went one call deeper for each of them
  // without a limit could run out of stack before it refused anything.
  for (const std::string& header : std::vector<std::string>{"plural=(n != 1);", "nplurals=2;", "nplurals=0; plural=0;", "nplurals=x; plural=n;",
                             "nplurals=2; plural=(n != 1;", "nplurals=2; plural=n ? 1;", "nplurals=2; plural=n = 1;",
                             "nplurals=2; plural=m;", "nplurals=2; plural=" + std::string(100000, '(') + "n"}) {
    std::string error;
    EXPECT_FALSE(PluralRule::parse(header, &error)) << header;
    // The error string is new in every round, so a message left by an earlier header cannot
    // satisfy this check.
    EXPECT_FALSE(error.empty()) << header;
  }
}

TEST_F(LanguageTest, ReadsEntriesContextsPluralsAndContinuedTexts) {
  // An empty msgid is the header only when no continued strings follow it. In the third entry they
  // do, and the pieces are joined into one key, as are the pieces of its msgstr. The comment lines
  // before the first entry add nothing to it.
  const Catalogue c = parsed(std::string(kRussianHeader) +
                             "# a translator's note\n"
                             "#: src/somewhere.cpp\n"
                             "msgid \"Sound:\"\nmsgstr \"Звук:\"\n\n"
                             "msgctxt \"ads\"\nmsgid \"Remove\"\nmsgstr \"Убрать\"\n\n"
                             "msgid \"\"\n\"Two \"\n\"lines\\n\\\"quoted\\\"\"\nmsgstr \"\"\n\"Две \"\n\"строки\"\n\n"
                             "msgid \"{n} Life\"\nmsgid_plural \"{n} Lives\"\n"
                             "msgstr[0] \"{n} жизнь\"\nmsgstr[1] \"{n} жизни\"\nmsgstr[2] \"{n} жизней\"\n");
  ASSERT_NE(c.find("Sound:"), nullptr);
  EXPECT_EQ(*c.find("Sound:"), "Звук:");
  EXPECT_EQ(c.find("Remove"), nullptr) << "a text with a context is found only in it";
  ASSERT_NE(c.find("Remove", "ads"), nullptr);
  EXPECT_EQ(*c.find("Remove", "ads"), "Убрать");
  // The key is the text after unescaping: the file holds a backslash and an n, the catalogue a
  // real line break, which is also what a caller in the sources passes to tr.
  ASSERT_NE(c.find("Two lines\n\"quoted\""), nullptr);
  EXPECT_EQ(*c.find("Two lines\n\"quoted\""), "Две строки");
  // A plural entry is found by its singular msgid, and the header's rule picks the form: 21 gives
  // 0, 3 gives 1 and 1000 gives 2. The text comes back with {n} still in it, since filling it in
  // is left to trn.
  EXPECT_EQ(*c.findPlural("{n} Life", 21), "{n} жизнь");
  EXPECT_EQ(*c.findPlural("{n} Life", 3), "{n} жизни");
  EXPECT_EQ(*c.findPlural("{n} Life", 1000), "{n} жизней");
  EXPECT_EQ(c.find("{n} Life"), nullptr) << "a plural entry is no single text";
}

TEST_F(LanguageTest, LeavesOutWhatWouldShowBrokenAndSaysWhy) {
  std::vector<std::string> warnings;
  std::string error;
  auto c = Catalogue::parse(std::string(kRussianHeader) +
                                "#, fuzzy\nmsgid \"Sorry\"\nmsgstr \"Извини\"\n\n"
                                "msgid \"Notice\"\nmsgstr \"\"\n\n"
                                "msgid \"STAGE {stage}\"\nmsgstr \"ЭТАП {level}\"\n\n"
                                "msgid \"Hint: number {number}\"\nmsgstr \"Подсказка\"\n\n"
                                "msgid \"{n} hint left\"\nmsgid_plural \"{n} hints left\"\n"
                                "msgstr[0] \"осталась {n} подсказка\"\nmsgstr[1] \"осталось {n} подсказки\"\n\n"
                                "msgid \"OK\"\nmsgstr \"OK\"\n",
                            &error, &warnings);
  // An entry that would show wrongly costs only itself: the parse succeeds and the other entries
  // stay. Damage to the syntax is treated differently and refuses the whole text, as the next test
  // shows.
  ASSERT_TRUE(c) << error;
  EXPECT_EQ(c->find("Sorry"), nullptr) << "fuzzy";
  EXPECT_EQ(c->find("Notice"), nullptr) << "untranslated";
  EXPECT_EQ(c->find("STAGE {stage}"), nullptr) << "a placeholder the English lacks";
  EXPECT_EQ(c->find("Hint: number {number}"), nullptr) << "a placeholder lost";
  // The Russian rule sends 5 to form 2, the very one this entry lacks. The header promises three
  // forms, so an entry with two is not kept for the counts it could serve.
  EXPECT_EQ(c->findPlural("{n} hint left", 5), nullptr) << "two forms where Russian has three";
  EXPECT_NE(c->find("OK"), nullptr);
  // Five of the six entries are dropped but three warnings are expected, so a dropped entry does
  // not by itself mean a warning.
  EXPECT_EQ(warnings.size(), 3u);
}

TEST_F(LanguageTest, DamagedTextsAreRefusedWithTheirLine) {
  struct Case {
    const char* text;
    const char* line;
  };
  for (const Case& c : {
           Case{"msgid \"a\"\nmsgstr \"b\n", "line 2"},                               // an unclosed quote
           Case{"msgid \"a\"\nmsgstr \"b\"c\"\n", "line 2"},                          // a bare quote inside
           Case{"msgid \"a\"\nmsgstr \"\\q\"\n", "line 2"},                           // an unknown escape
           Case{"msgstr \"b\"\n", "line 1"},                                          // no msgid
           Case{"msgid \"a\"\n\nmsgid \"c\"\nmsgstr \"d\"\n", "line 3"},              // a msgid without msgstr
           Case{"\"floating\"\n", "line 1"},                                          // a continuation of nothing
           Case{"msgid \"a\"\nmsgtext \"b\"\n", "line 2"},                            // an unknown keyword
           Case{"msgid \"a\"\nmsgstr[0] \"b\"\n", "line 2"},                          // a form of no plural
           Case{"msgid \"a\"\nmsgid_plural \"as\"\nmsgstr \"b\"\n", "line 3"},        // a plural without forms
           Case{"msgid \"a\"\nmsgstr \"b\"\n\nmsgid \"a\"\nmsgstr \"c\"\n", "line 4"},  // translated twice
           Case{"msgid \"\"\nmsgstr \"Plural-Forms: nplurals=2; plural=(n;\\n\"\n", "line 1"},
           Case{"msgid \"a\"\n", "line 1"},  // the file ends inside an entry
       }) {
    std::string error;
    EXPECT_FALSE(Catalogue::parse(c.text, &error)) << c.text;
    // Only the line is looked for inside the message, so the wording of the errors can change
    // without touching the cases.
    EXPECT_NE(error.find(c.line), std::string::npos) << c.text << " -> " << error;
  }
}

TEST_F(LanguageTest, TextsCountsAndPlaceholdersComeFromTheCatalogue) {
  // The catalogue is installed directly, with no file or settings in play, so a failure here lies
  // in the lookup or the filling.
  vimbrel::useCatalogue("ru", parsed(std::string(kRussianHeader) +
                                     "msgid \"Share!\"\nmsgstr \"Поделиться!\"\n\n"
                                     "msgid \"STAGE {stage}\"\nmsgstr \"ЭТАП {stage}\"\n\n"
                                     "msgid \"{n} Life\"\nmsgid_plural \"{n} Lives\"\n"
                                     "msgstr[0] \"{n} жизнь\"\nmsgstr[1] \"{n} жизни\"\nmsgstr[2] \"{n} жизней\"\n"));
  EXPECT_EQ(vimbrel::tr("Share!"), "Поделиться!");
  EXPECT_EQ(vimbrel::tr("Notice"), "Notice") << "a text the catalogue lacks shows in English";
  // The lookup comes before the filling because the catalogue's key is the text with its
  // placeholder. Filled first, the call would search for \"STAGE 3\", which no entry has, and
  // would show English.
  EXPECT_EQ(vimbrel::fill(vimbrel::tr("STAGE {stage}"), {{"stage", "3"}}), "ЭТАП 3");
  EXPECT_EQ(vimbrel::trn("{n} Life", "{n} Lives", 5), "5 жизней");
  // 101 ends in 1 and 101 % 100 is 1, not 11, so it takes form 0 like 1 does. Unlike tr, trn puts
  // the count into {n} itself.
  EXPECT_EQ(vimbrel::trn("{n} Life", "{n} Lives", 101), "101 жизнь");
  // Without a catalogue the two English texts handed to trn are the forms, and the English rule
  // chooses between them, so 0 takes the second.
  vimbrel::useCatalogue("en", std::nullopt);
  EXPECT_EQ(vimbrel::trn("{n} Life", "{n} Lives", 1), "1 Life");
  EXPECT_EQ(vimbrel::trn("{n} Life", "{n} Lives", 0), "0 Lives");
  // Only the names given are filled; a brace of the text itself stays.
  EXPECT_EQ(vimbrel::fill("{a}{b} {a} {c} {", {{"a", "1"}, {"b", "{a}"}}), "1{a} 1 {c} {");
}

TEST_F(LanguageTest, TheLanguageComesFromTheOptionThenTheSettingThenTheSystem) {
  using vimbrel::pickLanguage;
  // An earlier source hides the later ones: the option wins over a stored setting, and the setting
  // over the system's locales.
  EXPECT_EQ(pickLanguage("fr", "de", {"ru_RU"}), "fr");
  EXPECT_EQ(pickLanguage(std::nullopt, "de", {"ru_RU"}), "de");
  // The system's locales are tried in their order. Japanese is not among the game's languages and
  // is passed over, then Russian is taken although German would fit as well. English is the answer
  // when the list runs out.
  EXPECT_EQ(pickLanguage(std::nullopt, std::nullopt, {"ja_JP", "ru_RU", "de"}), "ru");
  EXPECT_EQ(pickLanguage(std::nullopt, std::nullopt, {"ja_JP"}), "en");
  EXPECT_EQ(pickLanguage(std::nullopt, std::nullopt, {}), "en");

  struct Case {
    const char* locale;
    std::optional<std::string> code;
  };
  // Territory, encoding and modifier are dropped and case does not matter, so \"fr_CA.utf8@euro\"
  // comes to \"fr\". Portuguese keeps a territory because pt_BR is the code it has here, and a
  // locale of Portugal is led to it as well. An unknown locale gives nullopt and not \"en\", which
  // keeps it apart from a locale that does ask for English.
  for (const Case& c : {Case{"de_DE.UTF-8", "de"}, {"de_AT", "de"}, {"pt-BR", "pt_BR"}, {"pt_PT", "pt_BR"},
                        {"ru", "ru"}, {"es_MX", "es"}, {"fr_CA.utf8@euro", "fr"}, {"IT", "it"}, {"en_GB", "en"},
                        {"C", std::nullopt}, {"POSIX", std::nullopt}, {"", std::nullopt}, {"ja_JP", std::nullopt}}) {
    EXPECT_EQ(vimbrel::languageForLocale(c.locale), c.code) << c.locale;
  }
}

TEST_F(LanguageTest, TheSettingIsKeptInTheDataFolderAndADamagedOneIsSaid) {
  TempDir dir;
  std::string diagnostic, error;
  // A missing settings file is the normal state of a first run: it gives no language and, unlike a
  // damaged file, no diagnostic either.
  EXPECT_EQ(vimbrel::readLanguageSetting(dir.path(), &diagnostic), std::nullopt);
  EXPECT_TRUE(diagnostic.empty());
  {
    // The stream is a temporary, so the file is flushed and closed when the statement ends. The
    // settings written next are thus added to a complete file that has no language yet.
    std::ofstream(dir / vimbrel::kLanguageSettingFile) << R"({"volume": 3})";
  }
  ASSERT_TRUE(vimbrel::writeLanguageSetting(dir.path(), "ru", &error)) << error;
  EXPECT_EQ(vimbrel::readLanguageSetting(dir.path(), &diagnostic), "ru");
  EXPECT_NE(testing_support::readFile(dir / vimbrel::kLanguageSettingFile).find("volume"), std::string::npos)
      << "the other settings stay";
  // The three are JSON that breaks off, a language that is no string, and an empty one. Each
  // stream opens the file anew and cuts it to nothing first, so no round sees what the last one
  // wrote.
  for (const char* damaged : {"{\"language\": ", "{\"language\": 7}", "{\"language\": \"\"}"}) {
    std::ofstream(dir / vimbrel::kLanguageSettingFile) << damaged;
    EXPECT_EQ(vimbrel::readLanguageSetting(dir.path(), &diagnostic), std::nullopt) << damaged;
    EXPECT_FALSE(diagnostic.empty()) << damaged;
  }
}

TEST_F(LanguageTest, AnUnknownOrDamagedLanguageLeavesEnglishWithADiagnostic) {
  TempDir dir;
  // Only the German catalogue is put in this folder. French is a language the game ships, yet here
  // it has no file, which is the case tried further down.
  std::filesystem::copy_file(kLanguages / "de.po", dir / "de.po");
  std::string diagnostic;
  ASSERT_TRUE(vimbrel::useLanguage(dir.path(), "de", &diagnostic)) << diagnostic;
  EXPECT_EQ(vimbrel::currentLanguage(), "de");
  EXPECT_EQ(vimbrel::tr("Share!"), "Teilen!");

  // A refused language does not leave the previous one in place: German was in use, and after the
  // failure both the current code and the texts are English again.
  EXPECT_FALSE(vimbrel::useLanguage(dir.path(), "xx", &diagnostic));
  EXPECT_NE(diagnostic.find("\"xx\""), std::string::npos) << diagnostic;
  EXPECT_EQ(vimbrel::currentLanguage(), "en");
  EXPECT_EQ(vimbrel::tr("Share!"), "Share!");

  // A known language without its file is told apart from an unknown code: this diagnostic names
  // the file looked for, the one above names the code.
  EXPECT_FALSE(vimbrel::useLanguage(dir.path(), "fr", &diagnostic)) << "no file";
  EXPECT_NE(diagnostic.find("fr.po"), std::string::npos) << diagnostic;

  // The msgstr is never closed, so the reader refuses the file, and the line it names has to reach
  // the diagnostic of useLanguage.
  std::ofstream(dir / "ru.po") << "msgid \"Share!\"\nmsgstr \"Поделиться!\n";
  EXPECT_FALSE(vimbrel::useLanguage(dir.path(), "ru", &diagnostic));
  EXPECT_NE(diagnostic.find("line 2"), std::string::npos) << diagnostic;
  EXPECT_EQ(vimbrel::tr("Share!"), "Share!");
}

// ---- The sources and the shipped catalogues ----

TEST_F(LanguageTest, EveryShippedLanguageTranslatesEveryMarkedText) {
  const testing_support::Marked marked = markedTexts();
  // Without these two guards a scan that found nothing would pass, since the loops below would
  // have nothing to check.
  ASSERT_GT(marked.texts.size(), 50u) << "the scan of the sources found too little to be right";
  ASSERT_FALSE(marked.plurals.empty());
  for (const std::string& code : vimbrel::shippedLanguages()) {
    SCOPED_TRACE(code);
    std::string error;
    std::vector<std::string> warnings;
    const auto text = engine::files::readAll(kLanguages / (code + ".po"), &error);
    ASSERT_TRUE(text) << error;
    const auto c = Catalogue::parse(*text, &error, &warnings);
    ASSERT_TRUE(c) << error;
    // Here a warning is a failure: it tells of an entry the reader found fault with, and a dropped
    // entry would show the player English.
    for (const auto& w : warnings) ADD_FAILURE() << w;
    for (const std::string& key : marked.texts) {
      // A text with a context is one key, the context, the byte 4 and the text, as gettext joins
      // them. For \"ads\" and \"Remove\" the separator is at 3, so the text starts at 4 and the
      // context is the first three characters.
      const auto sep = key.find('\x04');
      const bool found = sep == std::string::npos ? c->find(key) : c->find(key.substr(sep + 1), key.substr(0, sep));
      EXPECT_TRUE(found) << "untranslated: \"" << key << "\"";
    }
    for (const auto& [singular, plural] : marked.plurals) {
      // These counts reach each form of the Russian rule: 0 and 5 take form 2, 1 and 21 form 0,
      // and 2 form 1.
      for (std::uint64_t n : {0, 1, 2, 5, 21}) EXPECT_TRUE(c->findPlural(singular, n)) << singular << " " << n;
    }
  }
}

// The player-facing literals in `source` that are not marked: a literal
// with letters among the arguments of a call that puts a text on screen.
std::vector<std::string> unmarkedLiterals(const std::string& source) {
  // The match ends just past the opening parenthesis, and the scan of the arguments starts there.
  // A new function that puts a text on screen has to be added to this list, or its literals are
  // not looked at.
  static const std::regex call(
      R"re(\b(newText|setText|show|newTitledScreen|addTitle|addMessagePanel|blackText|showTag|addLine|addLabel)\s*\()re");
  // Takes the marker with the run of literals right after its parenthesis, so both texts of trn
  // and the context of trc go with it. The alternation steps over a backslash together with the
  // next character, so an escaped quote does not end a literal.
  static const std::regex marked(R"re(\b(tr|trc|trn|N_)\(("((?:[^"\\]|\\.)*)",?\s*)+)re");
  // Removes the opening of a pair such as {\"stage\", since the name of a placeholder is a key for
  // fill and is not shown.
  static const std::regex placeholderName(R"re(\{\s*"\w+"\s*,)re");
  static const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
  // Two letters in a row make a word, so signs and numbers such as \"+5\" need no mark.
  static const std::regex letters("[A-Za-z]{2,}");
  // Names, not words: they stay as they are in every language.
  static const std::set<std::string> names{"VIMBREL"};
  std::vector<std::string> out;
  for (std::sregex_iterator m(source.begin(), source.end(), call), end; m != end; ++m) {
    // The arguments: up to the parenthesis that closes the call.
    std::size_t i = static_cast<std::size_t>(m->position() + m->length()), depth = 1;
    const std::size_t start = i;
    // Parentheses count only outside quotes, and a backslash inside quotes skips the character
    // after it. In show(tr(\"a)\"), \"b\") the depth goes from 1 to 2 at tr, ignores the one in
    // the text, and falls to 1 and then to 0 at the last. The loop also stops at the end of the
    // source if the call is never closed.
    for (bool quoted = false; i < source.size() && depth > 0; ++i) {
      if (source[i] == '\\' && quoted) ++i;
      else if (source[i] == '"') quoted = !quoted;
      else if (!quoted && source[i] == '(') ++depth;
      else if (!quoted && source[i] == ')') --depth;
    }
    // Marked texts and placeholder names are cut out first, so a literal still left among the
    // arguments is one that nobody marked.
    const std::string arguments =
        std::regex_replace(std::regex_replace(source.substr(start, i - start), marked, ""), placeholderName, "");
    for (std::sregex_iterator l(arguments.begin(), arguments.end(), literal); l != end; ++l) {
      const std::string text = (*l)[1];
      // The names are compared with the whole literal: a longer text that contains one of them is
      // still reported.
      if (std::regex_search(text, letters) && !names.count(text)) out.push_back(text);
    }
  }
  return out;
}

// Tries the scan on small snippets with known answers. Without it, an empty result over the real
// sources could just as well mean that the scan finds nothing.
TEST_F(LanguageTest, TheCheckOfUnmarkedTextsFindsThem) {
  EXPECT_EQ(unmarkedLiterals(R"(display.newText(group, "Hello there", 240, 45, kFontName, 20);)"),
            std::vector<std::string>{"Hello there"});
  EXPECT_EQ(unmarkedLiterals(R"(alerts().show(tr("Sorry"), "Try " + x, {tr("OK")});)"),
            std::vector<std::string>{"Try "});
  // Both branches of a choice are looked at: \"Off\" goes with its tr, and \"On\" stays and is
  // reported.
  EXPECT_EQ(unmarkedLiterals("label.setText(on ? \"On\" : tr(\"Off\"));"), std::vector<std::string>{"On"});
  EXPECT_TRUE(unmarkedLiterals(R"(newText(g, fill(tr("STAGE {stage}"), {{"stage", "3"}}), 1, 2, kFontName, 9);)").empty())
      << "a placeholder's name is no text";
  EXPECT_TRUE(unmarkedLiterals(R"(addLabel(display, group, N_("Ads:"), kAdsY); setText("+5");)").empty());
  EXPECT_TRUE(unmarkedLiterals(R"(addTitle(display, group, "VIMBREL");)").empty());
}

TEST_F(LanguageTest, EveryTextThePlayerSeesIsMarked) {
  for (const auto& file : gameSources()) {
    // Failures are added without stopping, so one run lists the unmarked texts of all the game's
    // sources.
    for (const std::string& text : unmarkedLiterals(joinedSource(file))) {
      ADD_FAILURE() << file.filename().string() << ": \"" << text << "\" is shown but not marked with tr()";
    }
  }
}

}  // namespace
