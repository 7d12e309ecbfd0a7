/*
 * Picks the language of the player's texts and looks them up in a gettext .po catalogue, with the
 * English text as both key and fallback. readLanguageSetting and pickLanguage settle on a code;
 * useLanguage reads that code's file and hands it to Catalogue::parse. There PoReader splits the
 * text into entries, the header entry gives the plural rule, which ExprParser turns into a tree,
 * and usableForms decides which entries are kept. The result lands in gCode and gCatalogue, which
 * tr, trc and trn read at each call, so a switch changes only texts asked for afterwards.
 */
#include "app/language.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "engine/storage/files.h"

namespace vimbrel {

// ---- The plural rule: a small C expression over n ----

struct PluralRule::Node {
  // The operation decides which other fields count: Number uses value, Not uses a, Binary uses
  // binary with a and b, and Choice uses a as its condition with b and c as the outcomes. A
  // default node is the number 0, which the parser returns on a fault instead of null.
  enum class Op { Number, N, Not, Binary, Choice } op = Op::Number;
  std::string binary;  // "||", "==", "%", ...
  std::uint64_t value = 0;
  std::unique_ptr<Node> a, b, c;
};

namespace {

using Node = PluralRule::Node;

// PluralRule::parse checks this before it makes a parser. The parser and evaluate recurse without
// counting their depth, and each nested parenthesis, "!" or "?" costs at least one character, so
// this length is what bounds the recursion.
constexpr std::size_t kMaxPluralExpression = 400;

// A recursive descent parser with one method per precedence level, from choice, which binds
// loosest, down to primary. A level reads its operands through the next tighter one, so "n%10==1"
// groups as (n%10)==1. On a fault the methods set fault_ and still return a node; only parseAll
// turns the fault into null. The text is a view and must outlive the parser.
class ExprParser {
 public:
  explicit ExprParser(std::string_view text) : s_(text) {}

  std::unique_ptr<Node> parseAll(std::string* error) {
    auto e = choice();
    // Blanks may follow the expression, but anything else left over is a fault: "n 1" stops at "1"
    // and is refused.
    skip();
    if (!fault_.empty() || pos_ != s_.size()) {
      *error = fault_.empty() ? "unexpected \"" + std::string(s_.substr(pos_)) + "\"" : fault_;
      return nullptr;
    }
    return e;
  }

 private:
  void skip() {
    while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
  }
  // Consumes the token if it comes next. On false only blanks have been passed, so the caller can
  // go on to try another token.
  bool take(std::string_view token) {
    skip();
    if (s_.substr(pos_, token.size()) != token) return false;
    // "<" must not take the first half of "<=", "!" not of "!=", "=" alone is no operator.
    if (token.size() == 1 && pos_ + 1 < s_.size() && s_[pos_ + 1] == '=' && std::string_view("<>!").find(token[0]) != std::string_view::npos)
      return false;
    pos_ += token.size();
    return true;
  }
  std::unique_ptr<Node> binary(std::string op, std::unique_ptr<Node> a, std::unique_ptr<Node> b) {
    auto n = std::make_unique<Node>();
    n->op = Node::Op::Binary;
    n->binary = std::move(op);
    n->a = std::move(a);
    n->b = std::move(b);
    return n;
  }
  // One level of left-associative operators, below `next`.
  template <typename Next>
  std::unique_ptr<Node> level(std::initializer_list<std::string_view> ops, Next next) {
    // What has been read so far becomes the left operand of the next operator, so "n-1-1" is
    // (n-1)-1. The loop ends when no operator of this level follows, or at the first fault.
    auto left = (this->*next)();
    for (bool more = true; more && fault_.empty();) {
      more = false;
      for (std::string_view op : ops) {
        if (take(op)) {
          left = binary(std::string(op), std::move(left), (this->*next)());
          more = true;
          break;
        }
      }
    }
    return left;
  }
  // Both outcomes are read by choice again, so the operator groups to the right: in "n==1 ? 0 :
  // n==2 ? 1 : 2" the second question is the last branch of the first, and n = 2 gives 1.
  std::unique_ptr<Node> choice() {
    auto cond = orExpr();
    if (!take("?")) return cond;
    auto n = std::make_unique<Node>();
    n->op = Node::Op::Choice;
    n->a = std::move(cond);
    n->b = choice();
    if (!take(":")) fault_ = "a \"?\" without its \":\"";
    n->c = choice();
    return n;
  }
  std::unique_ptr<Node> orExpr() { return level({"||"}, &ExprParser::andExpr); }
  std::unique_ptr<Node> andExpr() { return level({"&&"}, &ExprParser::equality); }
  std::unique_ptr<Node> equality() { return level({"==", "!="}, &ExprParser::relation); }
  std::unique_ptr<Node> relation() { return level({"<=", ">=", "<", ">"}, &ExprParser::sum); }
  std::unique_ptr<Node> sum() { return level({"+", "-"}, &ExprParser::product); }
  std::unique_ptr<Node> product() { return level({"*", "/", "%"}, &ExprParser::unary); }
  std::unique_ptr<Node> unary() {
    if (take("!")) {
      auto n = std::make_unique<Node>();
      n->op = Node::Op::Not;
      n->a = unary();
      return n;
    }
    return primary();
  }
  std::unique_ptr<Node> primary() {
    auto n = std::make_unique<Node>();
    skip();
    if (take("(")) {
      n = choice();
      if (!take(")")) fault_ = "a \"(\" without its \")\"";
    } else if (take("n")) {
      n->op = Node::Op::N;
    } else if (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) {
      // The bound on the value keeps it from overflowing: reading stops once it reaches
      // 1000000000. Of "12345678901" the last digit stays unread, and parseAll then refuses the
      // expression.
      while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_])) && n->value < 1000000000)
        n->value = n->value * 10 + static_cast<std::uint64_t>(s_[pos_++] - '0');
    } else if (fault_.empty()) {
      fault_ = pos_ < s_.size() ? "unexpected \"" + std::string(s_.substr(pos_, 1)) + "\"" : "the expression ends early";
    }
    return n;
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  std::string fault_;
};

// Comparisons yield 1 or 0, which serve directly as form numbers: "n != 1" gives 0 for one and 1
// for none or five. Arithmetic is unsigned, so "n-2" at n = 1 wraps to a huge number, which
// PluralRule::form cuts down to the last form.
std::uint64_t evaluate(const Node& e, std::uint64_t n) {
  switch (e.op) {
    case Node::Op::Number: return e.value;
    case Node::Op::N: return n;
    case Node::Op::Not: return evaluate(*e.a, n) == 0;
    case Node::Op::Choice: return evaluate(*e.a, n) ? evaluate(*e.b, n) : evaluate(*e.c, n);
    case Node::Op::Binary: break;
  }
  // Both sides are evaluated even for "||" and "&&". That changes no result, because evaluation
  // has no side effects and a division by zero yields 0.
  const std::uint64_t a = evaluate(*e.a, n), b = evaluate(*e.b, n);
  const std::string& op = e.binary;
  if (op == "||") return a || b;
  if (op == "&&") return a && b;
  if (op == "==") return a == b;
  if (op == "!=") return a != b;
  if (op == "<") return a < b;
  if (op == ">") return a > b;
  if (op == "<=") return a <= b;
  if (op == ">=") return a >= b;
  if (op == "+") return a + b;
  if (op == "-") return a - b;
  if (op == "*") return a * b;
  if (op == "/") return b ? a / b : 0;  // a rule that divides by zero is the translator's slip, not a crash
  return b ? a % b : 0;
}

}  // namespace

// The rule of a catalogue whose header names none: form 0 for exactly one, form 1 otherwise. The
// error is dropped because this fixed text parses.
PluralRule::PluralRule() {
  std::string ignored;
  expr_ = ExprParser("n != 1").parseAll(&ignored);
}
// The destructor and the moves are defined here, where Node is complete; a unique_ptr cannot
// delete an incomplete type.
PluralRule::~PluralRule() = default;
PluralRule::PluralRule(PluralRule&&) noexcept = default;
PluralRule& PluralRule::operator=(PluralRule&&) noexcept = default;

std::optional<PluralRule> PluralRule::parse(std::string_view header, std::string* error) {
  // The value runs from behind the name to the next ";" or the end of the header. Searching for
  // "plural=" does not hit "nplurals=", where an "s" stands before the equals sign.
  auto field = [&](std::string_view name) -> std::optional<std::string_view> {
    const auto at = header.find(name);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = header.substr(at + name.size());
    const auto end = rest.find(';');
    return rest.substr(0, end);
  };
  const auto count = field("nplurals="), expr = field("plural=");
  if (!count || !expr) {
    *error = "the plural forms need \"nplurals=N; plural=EXPRESSION;\"";
    return std::nullopt;
  }
  PluralRule rule;
  rule.count_ = 0;
  // The count is tested before it grows, so a long row of digits cannot overflow it: "123" fails
  // at the 3, when the count is already 12. An empty value leaves 0, which the range check below
  // refuses.
  for (char c : *count) {
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    if (!std::isdigit(static_cast<unsigned char>(c)) || rule.count_ > 10) {
      *error = "nplurals is not a small whole number";
      return std::nullopt;
    }
    rule.count_ = rule.count_ * 10 + (c - '0');
  }
  if (rule.count_ < 1 || rule.count_ > 6) {
    *error = "nplurals must be 1 to 6, not " + std::to_string(rule.count_);
    return std::nullopt;
  }
  // Every rule gettext knows is under 200 characters; a longer one would
  // only nest (and recurse) deeper.
  if (expr->size() > kMaxPluralExpression) {
    *error = "the plural expression is longer than " + std::to_string(kMaxPluralExpression) + " characters";
    return std::nullopt;
  }
  std::string fault;
  rule.expr_ = ExprParser(*expr).parseAll(&fault);
  if (!rule.expr_) {
    *error = "the plural expression cannot be read: " + fault;
    return std::nullopt;
  }
  return rule;
}

// The result always lies between 0 and count_ - 1, so findPlural can use it as an index: with
// three forms, a rule that yields 5 gives 2. Without an expression the English rule stands in.
int PluralRule::form(std::uint64_t n) const {
  const std::uint64_t f = expr_ ? evaluate(*expr_, n) : (n != 1);
  // A form past the last is the translator's slip: the last form serves.
  return static_cast<int>(std::min<std::uint64_t>(f, static_cast<std::uint64_t>(count_ - 1)));
}

// ---- The .po reader ----

namespace {

// The optionals tell a missing line from an empty text: msgid "" marks the header, while no msgid
// at all is a fault. The line is that of the entry's first keyword, and 0 means that none has been
// read yet.
struct PoEntry {
  int line = 0;
  bool fuzzy = false;
  std::optional<std::string> context, id, idPlural;
  std::map<int, std::string> strings;  // msgstr is form 0
};

// "{name}" placeholders of a text.
std::multiset<std::string> placeholders(std::string_view text) {
  // "{n} of {total}" gives "n" and "total". A brace that is never closed ends the search, and what
  // was found before it counts.
  std::multiset<std::string> out;
  for (std::size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{', open + 1)) {
    const auto close = text.find('}', open);
    if (close == std::string_view::npos) break;
    out.insert(std::string(text.substr(open + 1, close - open - 1)));
  }
  return out;
}

// A quoted .po string at the start of `s`, unescaped; nothing on a fault.
std::optional<std::string> quoted(std::string_view s, std::string* fault) {
  if (s.size() < 2 || s.front() != '"' || s.back() != '"') {
    *fault = "a text must stand in double quotes";
    return std::nullopt;
  }
  std::string out;
  for (std::size_t i = 1; i + 1 < s.size(); ++i) {
    char c = s[i];
    if (c == '"') {
      *fault = "a double quote inside a text must be written \\\"";
      return std::nullopt;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    // The last character of s is the closing quote, so a backslash just before it has nothing left
    // to escape. Without this check the switch would take the closing quote as the escaped
    // character.
    if (i + 2 >= s.size()) {
      *fault = "a text ends in a lone backslash";
      return std::nullopt;
    }
    switch (s[++i]) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      default:
        *fault = std::string("unknown escape \\") + s[i];
        return std::nullopt;
    }
  }
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// The byte 4 between context and text is gettext's own separator. An empty context counts as none,
// and Catalogue::find builds its key the same way; the two must stay in step or texts with a
// context are no longer found.
std::string keyOf(const std::optional<std::string>& context, const std::string& id) {
  return context && !context->empty() ? *context + '\x04' + id : id;
}

/// Reads the text of a .po file, line by line, into its entries.
class PoReader {
 public:
  /// The entries in their order, or nothing and `error` naming the line that is wrong.
  std::optional<std::vector<PoEntry>> read(std::string_view text, std::string* error) {
    int lineNumber = 0;
    std::size_t start = 0;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") start = 3;  // a byte-order mark some editors write
    // The last line needs no newline: its end is then the text's size, and start moves past it.
    // Carriage returns go with the trimming, and an empty text yields no entries and no error.
    while (start <= text.size()) {
      const auto end = std::min(text.find('\n', start), text.size());
      const std::string_view line = trim(text.substr(start, end - start));
      start = end + 1;
      ++lineNumber;
      if (line.empty()) continue;
      if (const auto fault = readLine(line, lineNumber)) {
        *error = "line " + std::to_string(lineNumber) + ": " + *fault;
        return std::nullopt;
      }
    }
    if (!finish()) {
      *error = "line " + std::to_string(current_.line) + ": the last entry has no msgstr";
      return std::nullopt;
    }
    return std::move(entries_);
  }

 private:
  /// One line, trimmed and not empty: a comment, a continued text or a
  /// keyword's. What is wrong with it, if anything.
  std::optional<std::string> readLine(std::string_view line, int lineNumber) {
    // A comment after a msgstr closes that entry first, so a fuzzy flag belongs to the entry that
    // follows. The flag waits in pendingFuzzy_ until the next keyword line. Entries commented out
    // with "#~" are passed over here too.
    if (line.front() == '#') {
      if (!current_.strings.empty() && !finish()) return "an entry without its msgid";
      if (line.substr(0, 2) == "#," && line.find("fuzzy") != std::string_view::npos) pendingFuzzy_ = true;
      return std::nullopt;
    }
    std::string fault;
    if (line.front() == '"') {
      if (!last_) return "a continued text with nothing before it to continue";
      auto more = quoted(line, &fault);
      if (!more) return fault;
      *last_ += *more;
      return std::nullopt;
    }
    const auto space = line.find_first_of(" \t");
    if (space == std::string_view::npos) return "\"" + std::string(line) + "\" is no entry line";
    const std::string_view keyword = line.substr(0, space);
    auto value = quoted(trim(line.substr(space)), &fault);
    if (!value) return fault;
    // Entries need no blank line between them: a msgctxt or msgid after a msgstr starts a new one.
    // Before any msgstr it stays in the same entry, where field refuses a repeated one.
    if ((keyword == "msgctxt" || keyword == "msgid") && !current_.strings.empty()) {
      if (!finish()) return "an entry without its msgid";
    }
    if (current_.line == 0) current_.line = lineNumber;
    if (pendingFuzzy_) current_.fuzzy = true, pendingFuzzy_ = false;
    return field(keyword, std::move(*value));
  }

  /// A keyword and its text into the entry being read.
  std::optional<std::string> field(std::string_view keyword, std::string value) {
    if (keyword == "msgctxt") {
      if (current_.context || current_.id) return "msgctxt must come first in its entry";
      last_ = &current_.context.emplace(std::move(value));
    } else if (keyword == "msgid") {
      if (current_.id) return "a second msgid in one entry";
      last_ = &current_.id.emplace(std::move(value));
    } else if (keyword == "msgid_plural") {
      if (!current_.id || current_.idPlural) return "msgid_plural must follow its msgid";
      last_ = &current_.idPlural.emplace(std::move(value));
    } else if (keyword == "msgstr" || keyword.substr(0, 7) == "msgstr[") {
      if (!current_.id) return "a msgstr without its msgid";
      int index = 0;
      if (keyword != "msgstr") {
        // "msgstr[0]" has nine characters, so one is taken from position 7. For a bare "msgstr["
        // the length wraps around and the view is empty, which the next check refuses along with
        // "msgstr[]" and numbers of two digits.
        const std::string_view digits = keyword.substr(7, keyword.size() - 8);
        if (keyword.back() != ']' || digits.empty() || digits.size() > 1 || !std::isdigit(static_cast<unsigned char>(digits[0])))
          return "\"" + std::string(keyword) + "\" is no plural form";
        index = digits[0] - '0';
      }
      // The two sides are equal in just the two wrong cases: a plain msgstr in an entry with
      // msgid_plural, or a numbered one in an entry without it.
      if ((keyword == "msgstr") == current_.idPlural.has_value())
        return current_.idPlural ? "a plural entry needs msgstr[0], msgstr[1], ..." : "msgstr[N] belongs to a plural entry";
      if (current_.strings.count(index)) return "a second " + std::string(keyword) + " in one entry";
      last_ = &(current_.strings[index] = std::move(value));
    } else {
      return "unknown keyword \"" + std::string(keyword) + "\"";
    }
    return std::nullopt;
  }

  /// Closes the entry being read; false when it has no msgid or no msgstr.
  bool finish() {
    // Nothing read since the last entry is no fault, so a file may end in comments or hold no
    // entry at all.
    if (!current_.id && !current_.context && current_.strings.empty()) return true;
    if (!current_.id || current_.strings.empty()) return false;
    entries_.push_back(std::move(current_));
    // A moved-from optional still holds a value, so the entry must be replaced with a new one, or
    // the next msgid would be refused as a second. last_ pointed into the old entry and is cleared
    // with it, so a quoted line cannot continue a closed entry.
    current_ = PoEntry{};
    last_ = nullptr;
    return true;
  }

  std::vector<PoEntry> entries_;
  PoEntry current_;
  bool pendingFuzzy_ = false;
  std::string* last_ = nullptr;  // the field a continuation line adds to
};

/// The translated forms of an entry when they can be shown: as many as the
/// language has (one for an entry without a plural), none empty, and with
/// the placeholders of its English. Else nothing, and `warning` says why
/// when it is worth saying (a form not yet translated is not).
std::optional<std::vector<std::string>> usableForms(const PoEntry& e, int wanted, std::string* warning) {
  std::vector<std::string> forms;
  for (int i = 0; i < wanted; ++i) {
    auto s = e.strings.find(i);
    if (s == e.strings.end()) break;
    forms.push_back(s->second);
  }
  // The first count catches a missing form or a gap in the numbers, the second a form too many.
  if (static_cast<int>(forms.size()) != wanted || static_cast<int>(e.strings.size()) != wanted) {
    *warning = "has " + std::to_string(e.strings.size()) + " forms where the language has " + std::to_string(wanted);
    return std::nullopt;
  }
  if (std::any_of(forms.begin(), forms.end(), [](const std::string& f) { return f.empty(); })) return std::nullopt;
  // A placeholder the English lacks would show as "{name}"; one left out
  // would lose a number (a plural's singular form may leave out "{n}").
  auto english = placeholders(*e.id);
  if (e.idPlural) {
    for (auto& p : placeholders(*e.idPlural)) english.insert(p);
  }
  // Names are compared as sets, so how often a placeholder occurs does not matter. No form may add
  // a name the English lacks, and an entry without a plural must also use every one. For "{n}
  // star" and "{n} stars" a form reading "One star" passes.
  bool sound = true;
  for (const std::string& f : forms) {
    const auto own = placeholders(f);
    std::set<std::string> ownSet(own.begin(), own.end()), englishSet(english.begin(), english.end());
    if (!std::includes(englishSet.begin(), englishSet.end(), ownSet.begin(), ownSet.end())) sound = false;
    if (!e.idPlural && ownSet != englishSet) sound = false;
  }
  if (!sound) {
    *warning = "has other placeholders than its English";
    return std::nullopt;
  }
  return forms;
}

}  // namespace

// Works in two passes, because the header's rule says how many forms a plural entry needs. A fault
// in the file's syntax or its plural rule, or a repeated entry, fails the whole catalogue; an
// entry with unusable forms is only left out. The warnings pointer may be null.
std::optional<Catalogue> Catalogue::parse(std::string_view text, std::string* error, std::vector<std::string>* warnings) {
  std::optional<std::vector<PoEntry>> entries = PoReader().read(text, error);
  if (!entries) return std::nullopt;
  auto fail = [&](int line, const std::string& what) {
    *error = "line " + std::to_string(line) + ": " + what;
    return std::nullopt;
  };

  Catalogue out;
  for (PoEntry& e : *entries) {
    if (e.id->empty() && !e.context) {  // the header
      const std::string& header = e.strings[0];
      const auto at = header.find("Plural-Forms:");
      if (at != std::string::npos) {
        std::string fault;
        // 13 is the length of "Plural-Forms:". The rule ends at the header's next newline, or at
        // its end if there is none.
        auto rule = PluralRule::parse(header.substr(at + 13, header.find('\n', at) - at - 13), &fault);
        if (!rule) return fail(e.line, fault);
        out.plural_ = std::move(*rule);
      }
      // Only the first header counts. One without plural forms keeps the default rule.
      break;
    }
  }
  for (PoEntry& e : *entries) {
    if (e.id->empty() || e.fuzzy) continue;
    const std::string key = keyOf(e.context, *e.id);
    // Only entries already taken are compared, so a text may stand again after a fuzzy or
    // untranslated one. A plural and a plain entry with the same msgid share a key and clash.
    if (out.entries_.count(key)) return fail(e.line, "\"" + *e.id + "\" is translated twice");
    std::string warning;
    auto forms = usableForms(e, e.idPlural ? out.plural_.count() : 1, &warning);
    if (!forms) {
      if (warnings && !warning.empty())
        warnings->push_back("line " + std::to_string(e.line) + ": \"" + *e.id + "\" " + warning + "; its English shows");
      continue;
    }
    out.entries_.emplace(key, std::move(*forms));
  }
  return out;
}

// Null means that the caller shows its English. The pointer leads into the catalogue and is good
// only as long as that lives.
const std::string* Catalogue::find(std::string_view english, std::string_view context) const {
  const std::string key = context.empty() ? std::string(english) : std::string(context) + '\x04' + std::string(english);
  const auto it = entries_.find(key);
  return it == entries_.end() || it->second.size() != 1 ? nullptr : &it->second[0];
}

const std::string* Catalogue::findPlural(std::string_view english, std::uint64_t n) const {
  const auto it = entries_.find(std::string(english));
  // An entry passes only if it has as many forms as the language, which keeps the index below
  // within its forms.
  if (it == entries_.end() || static_cast<int>(it->second.size()) != plural_.count()) return nullptr;
  return &it->second[static_cast<std::size_t>(plural_.form(n))];
}

std::vector<std::string> Catalogue::keys() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const auto& [key, forms] : entries_) out.push_back(key);
  // Sorted, so the result does not depend on the order in which the map is walked. Keys of texts
  // with a context carry the context and its separator in front.
  std::sort(out.begin(), out.end());
  return out;
}

// ---- The run's language ----

namespace {

// These two change together, through useCatalogue. No catalogue means that the English in the code
// is shown, which is also the state before any language is chosen.
std::string gCode = "en";
std::optional<Catalogue> gCatalogue;

}  // namespace

// Each code is also the name of its .po file, and the order is the one nextLanguage steps through.
// English is absent because it needs no file.
const std::vector<std::string>& shippedLanguages() {
  static const std::vector<std::string> codes{"de", "es", "fr", "it", "pt_BR", "ru"};
  return codes;
}

std::string languageName(const std::string& code) {
  static const std::map<std::string, std::string> names{{"en", "English"},  {"de", "Deutsch"},
                                                        {"es", "Español"},  {"fr", "Français"},
                                                        {"it", "Italiano"}, {"pt_BR", "Português"},
                                                        {"ru", "Русский"}};
  const auto it = names.find(code);
  return it == names.end() ? code : it->second;
}

// Steps round in a ring: en, de, es, fr, it, pt_BR, ru and back to en. An unknown code also leads
// to en.
std::string nextLanguage(const std::string& code) {
  const auto& shipped = shippedLanguages();
  if (code == "en") return shipped.front();
  const auto it = std::find(shipped.begin(), shipped.end(), code);
  return it == shipped.end() || it + 1 == shipped.end() ? "en" : *(it + 1);
}

// Cuts the encoding and modifier, then keeps the part before the country: "de-AT" and
// "de_AT.UTF-8" both give "de". A locale such as "C" matches nothing, and pickLanguage goes on to
// the next.
std::optional<std::string> languageForLocale(std::string_view locale) {
  locale = locale.substr(0, locale.find_first_of(".@"));
  std::string name(locale);
  std::replace(name.begin(), name.end(), '-', '_');
  const auto under = name.find('_');
  std::string language = name.substr(0, under);
  std::transform(language.begin(), language.end(), language.begin(), [](unsigned char c) { return std::tolower(c); });
  if (language == "en") return "en";
  // Our only Portuguese: a reader in Portugal reads it too.
  if (language == "pt") return "pt_BR";
  const auto& shipped = shippedLanguages();
  if (std::find(shipped.begin(), shipped.end(), language) != shipped.end()) return language;
  return std::nullopt;
}

// The option and the setting are returned unchecked; useLanguage deals with a code that does not
// exist. System locales count in their order, so "nl_NL" before "de_DE" gives "de", while "en_US"
// before it gives "en".
std::string pickLanguage(const std::optional<std::string>& option, const std::optional<std::string>& setting,
                         const std::vector<std::string>& systemLocales) {
  if (option) return *option;
  if (setting) return *setting;
  for (const std::string& locale : systemLocales) {
    if (auto code = languageForLocale(locale)) return *code;
  }
  return "en";
}

// A missing file, or one without a "language" entry, is normal and gives nothing without a
// diagnostic. Only an unreadable file or a value that is no text, or an empty one, is reported.
std::optional<std::string> readLanguageSetting(const std::filesystem::path& documents, std::string* diagnostic) {
  diagnostic->clear();
  const std::filesystem::path file = documents / kLanguageSettingFile;
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return std::nullopt;
  std::string error;
  const auto json = engine::files::readJson(file, &error);
  if (!json) {
    *diagnostic = error + "; the language setting is not used";
    return std::nullopt;
  }
  if (!json->is_object() || !json->contains("language")) return std::nullopt;
  const auto& value = (*json)["language"];
  if (!value.is_string() || value.get<std::string>().empty()) {
    *diagnostic = file.string() + ": \"language\" is no language code; the language setting is not used";
    return std::nullopt;
  }
  return value.get<std::string>();
}

bool writeLanguageSetting(const std::filesystem::path& documents, const std::string& code, std::string* error) {
  const std::filesystem::path file = documents / kLanguageSettingFile;
  nlohmann::json settings = nlohmann::json::object();
  std::error_code ec;
  if (std::filesystem::exists(file, ec)) {
    std::string ignored;
    // Other settings kept in the file stay; a damaged file is replaced.
    if (auto old = engine::files::readJson(file, &ignored); old && old->is_object()) settings = *old;
  }
  settings["language"] = code;
  return engine::files::writeJson(file, settings, error);
}

void useCatalogue(std::string code, std::optional<Catalogue> catalogue) {
  gCode = std::move(code);
  gCatalogue = std::move(catalogue);
}

// False means that the code could not be used and English is in force. True may still come with a
// diagnostic, which then lists the entries that were left out.
bool useLanguage(const std::filesystem::path& folder, const std::string& code, std::string* diagnostic) {
  diagnostic->clear();
  // English is set before anything can fail, so every early return below leaves a working language
  // and not the previous one.
  useCatalogue("en", std::nullopt);
  if (code == "en") return true;
  const auto& shipped = shippedLanguages();
  // The code may come from the command line or the settings file; only a listed one goes on to
  // become part of a file name.
  if (std::find(shipped.begin(), shipped.end(), code) == shipped.end()) {
    std::string list = "en";
    for (const auto& c : shipped) list += ", " + c;
    *diagnostic = "there is no language \"" + code + "\" (there are " + list + "); the game speaks English";
    return false;
  }
  const std::filesystem::path file = folder / (code + ".po");
  std::string error;
  const auto text = engine::files::readAll(file, &error);
  if (!text) {
    *diagnostic = error + "; the game speaks English";
    return false;
  }
  std::vector<std::string> warnings;
  auto catalogue = Catalogue::parse(*text, &error, &warnings);
  if (!catalogue) {
    *diagnostic = file.string() + " is damaged at " + error + "; the game speaks English";
    return false;
  }
  for (const auto& w : warnings) *diagnostic += (diagnostic->empty() ? "" : "\n") + file.string() + " " + w;
  useCatalogue(code, std::move(catalogue));
  return true;
}

// The reference is to gCode itself and follows every switch. Copy the code before passing it to
// useLanguage, which resets gCode while it still reads its argument.
const std::string& currentLanguage() { return gCode; }

std::string tr(std::string_view english) {
  if (gCatalogue) {
    if (const std::string* t = gCatalogue->find(english)) return *t;
  }
  return std::string(english);
}

// A text translated only without a context is not used here: a miss goes straight to the English.
std::string trc(std::string_view context, std::string_view english) {
  if (gCatalogue) {
    if (const std::string* t = gCatalogue->find(english, context)) return *t;
  }
  return std::string(english);
}

// The singular is the key, as in the .po file. Without a translation the English rule applies, so
// 0 takes the plural. "{n} stars" with 3 becomes "3 stars".
std::string trn(std::string_view singular, std::string_view plural, std::uint64_t n) {
  const std::string* t = gCatalogue ? gCatalogue->findPlural(singular, n) : nullptr;
  std::string text = t ? *t : std::string(n == 1 ? singular : plural);
  return fill(std::move(text), {{"n", std::to_string(n)}});
}

// Goes through the text once and does not scan inserted values, so a value that contains "{n}"
// appears as it is. A name without a value stays in its braces: "{n} of {total}" with only n = 3
// gives "3 of {total}".
std::string fill(std::string text, std::initializer_list<std::pair<std::string_view, std::string>> values) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    bool done = false;
    if (text[i] == '{') {
      for (const auto& [name, value] : values) {
        if (text.compare(i + 1, name.size(), name) == 0 && i + 1 + name.size() < text.size() && text[i + 1 + name.size()] == '}') {
          out += value;
          i += name.size() + 2;
          done = true;
          break;
        }
      }
    }
    if (!done) out += text[i++];
  }
  return out;
}

}  // namespace vimbrel
