// Every screen in every language: the road of the game (main menu, stage
// select, a grid, a level with its lines and a hint, the end panel, the
// in-level shop, settings, tips, the shop, an alert) walked headless, with
// no English left but names, and every text inside its box at 480x360.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "app/language.h"
#include "engine/alert/alert.h"
#include "engine/display/display.h"
#include "engine/input/input.h"
#include "marked_texts.h"
#include "play/add_menu.h"
#include "play/hints.h"
#include "play/piece.h"
#include "play/purchase_menu.h"
#include "support.h"

using engine::DisplayObject;
using testing_support::HeadlessGame;

namespace {

// An upright rectangle in screen units with y growing downwards. Its edges count as inside.
struct Box {
  float left, top, right, bottom;
  bool contains(engine::Point p) const { return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom; }
  // The slack widens this box on all four sides, so a text may stick out by that much before it
  // counts as leaving.
  bool holds(const Box& b, float slack) const {
    return b.left >= left - slack && b.right <= right + slack && b.top >= top - slack && b.bottom <= bottom + slack;
  }
  float area() const { return (right - left) * (bottom - top); }
};

// The corners come from the anchor: an anchor of 0.5 and a width of 100 give -50 to 50. All four
// go through the world transform, so a rotated object yields the upright box around it.
Box boxOf(const DisplayObject& o) {
  const engine::Affine t = o.worldTransform();
  const float l = -o.anchorX() * o.width(), r = (1 - o.anchorX()) * o.width();
  const float tp = -o.anchorY() * o.height(), b = (1 - o.anchorY()) * o.height();
  // Starts inside out, so the first corner replaces all four sides.
  Box out{1e9f, 1e9f, -1e9f, -1e9f};
  for (engine::Point p : {engine::Point{l, tp}, {r, tp}, {l, b}, {r, b}}) {
    const engine::Point w = t.apply(p);
    out = {std::min(out.left, w.x), std::min(out.top, w.y), std::max(out.right, w.x), std::max(out.bottom, w.y)};
  }
  return out;
}

// Everything drawn, in drawing order.
void drawn(const engine::Group& root, std::vector<const DisplayObject*>& out) {
  for (const auto& child : root.children()) {
    // Skipping a group here skips all that is in it. A group that is kept comes before its
    // children in the list.
    if (child->removed() || !child->isVisible() || child->alpha() <= 0) continue;
    out.push_back(child.get());
    if (child->kind() == DisplayObject::Kind::Group) drawn(static_cast<const engine::Group&>(*child), out);
  }
}

struct Shown {
  std::string where, text;
  Box box;
  std::string boxedIn;  // what the text must stay inside of
  Box within;
};

const Box kScreen{0, 0, 480, 360};

// The texts on screen now, each with the box it sits in: the smallest panel,
// button or image drawn under it, beside it or beside its group, that holds
// its centre; or else the screen.
std::vector<Shown> shownTexts(engine::Display& display, const std::string& where) {
  std::vector<const DisplayObject*> all;
  drawn(display.stage(), all);
  std::vector<Shown> out;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i]->kind() != DisplayObject::Kind::Text) continue;
    const auto& text = static_cast<const engine::Text&>(*all[i]);
    if (text.text().empty()) continue;
    const Box box = boxOf(text);
    const engine::Point centre{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    if (!kScreen.contains(centre)) continue;  // scrolled out of sight in a strip
    // The screen is the starting box, and the loop below replaces it only with something smaller.
    Shown s{where, text.text(), box, "the screen", kScreen};
    // The list is in drawing order, so the objects before this text are the ones that can lie
    // under it.
    for (std::size_t j = 0; j < i; ++j) {
      if (all[j]->kind() == DisplayObject::Kind::Group || all[j]->kind() == DisplayObject::Kind::Text) continue;
      // Its own panel or button: drawn beside it, or beside the group it is in.
      const engine::Group* parent = text.parent();
      if (all[j]->parent() != parent && (!parent || all[j]->parent() != parent->parent())) continue;
      if (all[j]->fill().a <= 0) continue;  // a touch area, not drawn
      const Box under = boxOf(*all[j]);
      // Nine tenths of the screen is 155520 square units; anything that large is taken for a
      // background. Comparing with the box found so far leaves the smallest one at the end.
      if (under.area() >= kScreen.area() * 0.9f || !under.contains(centre) || under.area() >= s.within.area()) continue;
      // A thin line (a floor, a border) is no box.
      if (under.right - under.left < 8 || under.bottom - under.top < 8) continue;
      s.within = under;
      // The fit test reads this name again: texts in "a panel" or "the screen" are also held to
      // the screen's edges, those on images are not.
      s.boxedIn = all[j]->kind() == DisplayObject::Kind::Image ? static_cast<const engine::Image&>(*all[j]).path() : "a panel";
    }
    out.push_back(s);
  }
  return out;
}

// Turns a text with placeholders into a pattern: "Level {n}!" becomes "Level .+!", which matches
// "Level 7!". A brace that is never closed is escaped and matched as it stands.
std::regex patternOf(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '{') {
      const auto close = text.find('}', i);
      if (close != std::string::npos) {
        out += ".+";
        // Jumps to the closing brace; the loop's own step then moves past it.
        i = close;
        continue;
      }
    }
    if (std::string_view("\\^$.|?*+()[]{}").find(text[i]) != std::string_view::npos) out += '\\';
    out += text[i];
  }
  return std::regex(out);
}

// Where an English text shows in a language that translates it otherwise.
class EnglishFinder {
 public:
  // A key may carry a context before the \x04 separator; only the part after it is shown on
  // screen. Translations are kept as functions, so they are looked up in the language in use when
  // englishIn runs.
  EnglishFinder() {
    const auto marked = testing_support::markedTexts();
    for (const std::string& key : marked.texts) {
      const auto sep = key.find('\x04');
      const std::string english = sep == std::string::npos ? key : key.substr(sep + 1);
      const std::string context = sep == std::string::npos ? "" : key.substr(0, sep);
      texts_.push_back({english, patternOf(english), [english, context] {
                          return context.empty() ? vimbrel::tr(english) : vimbrel::trc(context, english);
                        }});
    }
    for (const auto& [singular, plural] : marked.plurals) {
      for (const std::string& english : {singular, plural}) {
        texts_.push_back({english, patternOf(english), [singular, plural] {
                            std::string forms;
                            // Languages choose plural forms by different rules. Russian, for one,
                            // uses different forms for 1, 2 and 5 and returns to the first at 21.
                            // The forms are joined by line breaks, which englishIn splits again.
                            for (std::uint64_t n : {1, 2, 5, 21}) forms += vimbrel::trn(singular, plural, n) + "\n";
                            return forms;
                          }});
      }
    }
  }
  /// The English text that `shown` is, where the run's language says it otherwise; or empty.
  std::string englishIn(const std::string& shown) const {
    // A match with the English is not enough, since a translation may read the same. The text is
    // reported only if none of the lines of its own translation match it too; otherwise the search
    // goes on with the next entry.
    for (const auto& t : texts_) {
      if (!std::regex_match(shown, t.pattern)) continue;
      const std::string own = t.own();
      bool ownToo = false;
      for (std::size_t start = 0; start < own.size();) {
        const auto end = std::min(own.find('\n', start), own.size());
        if (std::regex_match(shown, patternOf(own.substr(start, end - start)))) ownToo = true;
        start = end + 1;
      }
      if (!ownToo) return t.english;
    }
    return "";
  }

 private:
  struct Text {
    std::string english;
    std::regex pattern;
    std::function<std::string()> own;
  };
  std::vector<Text> texts_;
};

class EveryLanguage : public ::testing::TestWithParam<std::string> {
 protected:
  // Static because it supplies the argument that builds the game member, before the fixture is
  // complete.
  static engine::Options inLanguage(const std::string& code) {
    engine::Options o;
    o.language = code;
    o.platform = engine::Platform::Ios;  // a store that tells its prices
    return o;
  }
  void SetUp() override {
    game.enter();
    game.frames(5);
  }
  // The catalogue is shared by the whole process, so the last language would otherwise carry over
  // into the next test.
  void TearDown() override { vimbrel::useCatalogue("en", std::nullopt); }

  void go(const std::string& scene, int frames = 40) {
    game.engine().scenes().gotoScene(scene);
    game.frames(frames);
    // A failed ASSERT leaves only this helper, not the walk that called it.
    ASSERT_EQ(game.engine().scenes().currentName(), scene);
  }
  void touch(float x, float y) {
    game.engine().input().push(engine::TouchPhase::Began, x, y);
    game.engine().input().push(engine::TouchPhase::Ended, x, y);
    game.frames(1);
  }
  // Collects without judging, so the language test and the fit test can share one walk. An alert's
  // title, message and buttons are read from its content and kept apart from the texts with boxes.
  void look(const std::string& where) {
    for (Shown& s : shownTexts(game.engine().display(), where)) shown.push_back(std::move(s));
    if (const engine::AlertContent* a = game.engine().alerts().top()) {
      alerts.push_back(a->title);
      alerts.push_back(a->message);
      for (const auto& b : a->buttons) alerts.push_back(b);
    }
  }
  // A finger sliding a strip leftwards by `by` units at height y.
  void drag(float x, float y, float by) {
    game.engine().input().push(engine::TouchPhase::Began, x, y);
    // One move of 10 units per frame: a drag of 150 from x 400 sends moves at 400, 390 and so on
    // down to 250. The finger is then lifted, and 60 more frames pass before anyone looks.
    for (float at = x; at >= x - by; at -= 10) {
      game.engine().input().push(engine::TouchPhase::Moved, at, y);
      game.frames(1);
    }
    game.engine().input().push(engine::TouchPhase::Ended, x - by, y);
    game.frames(60);
  }
  // Fetched anew on each call, because the current group changes with the scene.
  engine::Group& scene() { return *game.engine().scenes().currentGroup(); }

  // The road of the game, looked at on the way.
  void walk() {
    vimbrel::Game& g = game.game();
    look("loading");
    game.frames(150);
    go("mainMenu");
    look("main menu");
    go("stageSelect");
    look("stage select");
    for (int i = 0; i < 2; ++i) {
      drag(400, 180, 150);
      look("stage select, further along");
    }
    for (int stage = 1; stage <= 4; ++stage) {
      go("stages.stage" + std::to_string(stage));
      look("stage " + std::to_string(stage) + "'s grid");
    }
    go("stages.level1");
    look("level 1 with its first line");
    touch(420, 47);  // start with no man chosen
    game.frames(5);
    look("a start with no man chosen");
    go("stages.level7");
    look("level 7 with the order line");
    go("stages.level2");
    {
      std::vector<const DisplayObject*> all;
      drawn(scene(), all);
      const DisplayObject* man = nullptr;
      for (const DisplayObject* o : all) {
        if (vimbrel::tagOf(*o) == "man2") man = o;
      }
      // Without the man there is nothing to hint at, and this ends the walk early. The minimum
      // count of texts in the language test catches a walk that ended too soon.
      ASSERT_TRUE(man);
      for (int i = 0; i < 3; ++i) {
        g.hints.showHint(scene(), *man, i, g.levelDesign["level2"]);
        game.frames(2);
        look("a hint's tag");
      }
      // An empty object in place of the level's design brings up the text for a level that has no
      // hint.
      g.hints.showHint(scene(), *man, 0, nlohmann::json::object());
      game.frames(2);
      look("a level without a hint");
    }
    vimbrel::openPurchaseMenu(g, scene());
    game.frames(30);
    look("the in-level shop");
    go("stages.level3");
    g.addMenu.endGameMenu(scene(), "COMPLETE", true, g.levelDesign["level3"]);
    game.frames(30);
    look("the end panel after a win");
    // The level is entered again so that the loss is looked at on its own, not over the panel of
    // the win.
    go("stages.level3");
    g.addMenu.endGameMenu(scene(), "TRY AGAIN", false, g.levelDesign["level3"]);
    game.frames(30);
    look("the end panel after a loss");
    go("stages.level5");
    g.addMenu.pauseMenu(scene());
    game.frames(30);
    look("the pause menu");
    go("settings");
    look("settings");
    // The flags are changed before the settings are entered again, so the second look is at a
    // screen entered with them off.
    g.saveTable.ads.boolean = false;
    g.saveTable.sound.boolean = false;
    g.saveTable.tips.boolean = false;
    go("settings");
    look("settings with the ads removed");
    go("tips", 60);
    for (int step = 1; step <= 5; ++step) {
      look("tips, step " + std::to_string(step));
      touch(240, 100);
      game.frames(90);
    }
    go("shop");
    look("the shop");
    for (int i = 0; i < 8; ++i) {  // the strip's far rows
      drag(400, 230, 250);
      look("the shop, further along");
    }
    // Comes last because nothing in the walk closes the alert.
    g.tellNothingIsSaved();
    game.frames(5);
    look("an alert");
  }

  HeadlessGame game{inLanguage(GetParam())};
  std::vector<Shown> shown;
  std::vector<std::string> alerts;
};

TEST_P(EveryLanguage, EveryScreenSpeaksItAndNoEnglishIsLeft) {
  EXPECT_EQ(vimbrel::currentLanguage(), GetParam());
  walk();
  // This guards against a hollow pass: with few or no texts collected, the loops below would find
  // nothing wrong.
  ASSERT_GT(shown.size(), 60u) << "the walk saw too little to be a walk";
  // The English run has no other language to compare with, so its check ends once the walk has
  // been made.
  if (GetParam() == "en") return;
  const EnglishFinder finder;
  for (const Shown& s : shown) {
    const std::string english = finder.englishIn(s.text);
    EXPECT_TRUE(english.empty()) << s.where << ": \"" << s.text << "\" is the English \"" << english << "\"";
  }
  ASSERT_FALSE(alerts.empty());
  for (const std::string& a : alerts) {
    const std::string english = finder.englishIn(a);
    EXPECT_TRUE(english.empty()) << "an alert: \"" << a << "\" is the English \"" << english << "\"";
  }
}

TEST_P(EveryLanguage, EveryTextFitsItsBox) {
  walk();
  for (const Shown& s : shown) {
    // One unit of slack is allowed on each side.
    EXPECT_TRUE(s.within.holds(s.box, 1.0f))
        << s.where << ": \"" << s.text << "\" (" << s.box.left << ".." << s.box.right << " x " << s.box.top << ".."
        << s.box.bottom << ") leaves " << s.boxedIn << " (" << s.within.left << ".." << s.within.right << " x "
        << s.within.top << ".." << s.within.bottom << ")";
    // A box sized to its text (a line's band, a hint's tag) must not carry it off the screen
    // (a row or a button in a strip may be scrolled half out of sight).
    if (s.boxedIn != "a panel" && s.boxedIn != "the screen") continue;
    EXPECT_TRUE(kScreen.holds(s.within, 1.0f) && kScreen.holds(s.box, 1.0f))
        << s.where << ": \"" << s.text << "\" (" << s.box.left << ".." << s.box.right << ") or its box ("
        << s.within.left << ".." << s.within.right << ") leaves the screen";
  }
}

// English is put in front of the shipped languages, so that its screens are walked and measured as
// well.
std::vector<std::string> allLanguages() {
  std::vector<std::string> out{"en"};
  for (const auto& c : vimbrel::shippedLanguages()) out.push_back(c);
  return out;
}

// The language code becomes the end of the test's name. GoogleTest accepts only letters, digits
// and underscores there, so a code with a hyphen would have to be changed first.
INSTANTIATE_TEST_SUITE_P(Languages, EveryLanguage, ::testing::ValuesIn(allLanguages()),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

}  // namespace

namespace {

using testing_support::TempDir;

// Three runs share one data folder, each in its own block so that a game is gone before the next
// starts. The first changes the language by touch, the second must find it again, and the third
// overrides it.
TEST(LanguagePicker, TheSettingsRowSpeaksTheNextLanguageAndTheNextRunKeepsIt) {
  TempDir data;
  engine::Options o;
  o.dataDir = data / "data";
  {
    HeadlessGame game(o);
    game.enter();
    EXPECT_EQ(vimbrel::currentLanguage(), "en") << "the tests' system asks for English";
    game.engine().scenes().gotoScene("settings");
    game.frames(2);
    game.engine().input().push(engine::TouchPhase::Began, 290, 300);
    game.engine().input().push(engine::TouchPhase::Ended, 290, 300);
    game.frames(3);
    EXPECT_EQ(vimbrel::currentLanguage(), "de");
    std::vector<const DisplayObject*> all;
    drawn(*game.engine().scenes().currentGroup(), all);
    // The new language code alone would not show that the screen was redrawn, so a German heading
    // is looked for among the objects now drawn.
    const bool german = std::any_of(all.begin(), all.end(), [](const DisplayObject* d) {
      return d->kind() == DisplayObject::Kind::Text && static_cast<const engine::Text&>(*d).text() == "OPTIONEN";
    });
    EXPECT_TRUE(german) << "the screen is entered again in German";
  }
  // Without this reset the German catalogue would still be loaded, and the next run could pass
  // without having read the saved setting.
  vimbrel::useCatalogue("en", std::nullopt);
  {
    HeadlessGame game(o);
    game.enter();
    EXPECT_EQ(vimbrel::currentLanguage(), "de") << "kept in the data folder";
  }
  o.language = "ru";
  {
    HeadlessGame game(o);
    game.enter();
    EXPECT_EQ(vimbrel::currentLanguage(), "ru") << "the command line goes before the setting";
  }
  vimbrel::useCatalogue("en", std::nullopt);
}

// An unknown code is not fatal: the game must still run its three frames and exit with 0, with the
// message in its output.
TEST(LanguagePicker, AnUnknownLanguageOnTheCommandLineStartsInEnglishAndSaysSo) {
  TempDir data;
  std::string output;
  EXPECT_EQ(testing_support::runGame("--headless --frames 3 --language xx --data-dir " + (data / "d").string(), &output), 0);
  EXPECT_NE(output.find("there is no language \"xx\""), std::string::npos) << output;
}

}  // namespace
