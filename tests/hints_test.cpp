// Hints: holding a man for a second before the start spends one hint and shows
// whether the level's recorded answer chooses him, and his number; what a
// damaged or absent answer, no hint left, a short touch and a hold after the
// start do.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/game.h"
#include "engine/display/frame_signature.h"
#include "engine/input/input.h"
#include "level_play.h"
#include "play/hints.h"
#include "play/level_attempt.h"

namespace {

using level_play::ManAt;

// Three men on the floor; the answer chooses the third, then the first.
nlohmann::json answeredRecord(const nlohmann::json& answer = {{"forecast", {3, 1}}, {"strikes", {3, 1}},
                                                                {"decidedMs", 1500}}) {
  nlohmann::json record = level_play::designRecord({ManAt{100}, ManAt{240}, ManAt{380}}, {});
  if (!answer.is_null()) record["answer"] = answer;
  return record;
}

TEST(RecordedForecast, ReadsTheAnswerOrSaysWhyNot) {
  struct Case {
    nlohmann::json answer;  // null: no answer key at all
    std::vector<int> forecast;  // empty: nothing to read
    std::string why;
  };
  const std::vector<Case> cases = {
      {{{"forecast", {3, 1}}}, {3, 1}, ""},
      {{{"forecast", {2}}, {"strikes", "whatever"}}, {2}, ""},
      {nullptr, {}, "no recorded answer"},
      {"3,1", {}, "no forecast list"},
      {{{"strikes", {3}}}, {}, "no forecast list"},
      {{{"forecast", nlohmann::json::array()}}, {}, "no forecast list"},
      {{{"forecast", {0}}}, {}, "does not have: 0"},
      {{{"forecast", {4}}}, {}, "does not have: 4"},
      {{{"forecast", {"1"}}}, {}, "does not have: \"1\""},
      {{{"forecast", {1.5}}}, {}, "does not have: 1.5"},
      {{{"forecast", {1, 1}}}, {}, "man 1 twice"},
  };
  for (const Case& c : cases) {
    std::string why;
    const auto got = vimbrel::recordedForecast(answeredRecord(c.answer), &why);
    if (c.forecast.empty()) {
      EXPECT_FALSE(got) << c.answer.dump();
      EXPECT_NE(why.find(c.why), std::string::npos) << c.answer.dump() << " gave \"" << why << "\"";
    } else {
      ASSERT_TRUE(got) << c.answer.dump() << ": " << why;
      EXPECT_EQ(*got, c.forecast);
    }
  }
}

class Hints : public level_play::LevelPlay {
 protected:
  void hold(std::size_t i, double ms = 1100) {
    auto& input = game.engine().input();
    input.push(engine::TouchPhase::Began, men_.at(i)->x(), men_.at(i)->y());
    runMs(ms);
    input.push(engine::TouchPhase::Ended, men_.at(i)->x(), men_.at(i)->y());
    game.frames(1);
  }
  std::string hintOver(int manIndex) {
    const auto& shown = game.game().hints.shown;
    const auto it = shown.find(manIndex);
    const engine::Text* text = it == shown.end() ? nullptr : it->second.get();
    return text ? text->text() : "";
  }
  int hintsLeft() { return game.game().saveTable.hints.number; }
};

TEST_F(Hints, HoldingAManSpendsOneHintAndShowsWhetherTheAnswerChoosesHimAndHisNumber) {
  build(4, answeredRecord());
  ASSERT_EQ(hintsLeft(), 5);
  hold(0);
  EXPECT_EQ(hintOver(1), "Hint: number 2 (4 hints left)");
  EXPECT_EQ(stored().hints.number, 4) << "the spent hint is saved at once";
  EXPECT_EQ(game.game().attempt->numberInt, 0) << "a hold chooses nobody";
  EXPECT_FALSE(man(0).taggedForDeathBool);

  hold(1);
  EXPECT_EQ(hintOver(2), "Hint: not him (3 hints left)");
  hold(0);
  EXPECT_EQ(hintOver(1), "Hint: number 2 (3 hints left)") << "a man hinted before is shown again for nothing";
  EXPECT_EQ(stored().hints.number, 3);

  const auto events = game.events("hint");
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0]["man"], 1);
  EXPECT_EQ(events[0]["shows"], 2);
  EXPECT_EQ(events[1]["shows"], 0);
}

TEST_F(Hints, ShortTouchesStillChooseAndAHoldCutShortShowsNothing) {
  build(4, answeredRecord());
  hold(2, 500);
  EXPECT_TRUE(man(2).taggedForDeathBool) << "half a second is a touch";
  // A hold on the chosen man's marker shows his hint and keeps him chosen.
  hold(2);
  EXPECT_EQ(hintOver(3), "Hint: number 1 (4 hints left)");
  EXPECT_TRUE(man(2).taggedForDeathBool);

  // A finger that wanders off is no hold, and ends on nobody.
  auto& input = game.engine().input();
  input.push(engine::TouchPhase::Began, men_[0]->x(), men_[0]->y());
  runMs(300);
  input.push(engine::TouchPhase::Moved, men_[0]->x() + 60, men_[0]->y());
  runMs(1000);
  input.push(engine::TouchPhase::Ended, men_[0]->x() + 60, men_[0]->y());
  game.frames(1);
  EXPECT_EQ(hintOver(1), "");
  EXPECT_FALSE(man(0).taggedForDeathBool);
  EXPECT_EQ(hintsLeft(), 4);
}

TEST_F(Hints, AHoldShowsABarFillingUpAndATapShowsNothing) {
  build(4, answeredRecord());
  auto& input = game.engine().input();
  auto& display = game.engine().display();
  const engine::DisplayObject& held = *men_.at(0);
  auto fill = [&]() -> const engine::DisplayObject* {
    const engine::Group* bar = game.game().hints.holdBar.get();
    return bar && bar->numChildren() == 2 ? bar->children()[1].get() : nullptr;
  };

  // A tap: nothing is drawn over the man at any frame of it, and he is chosen.
  input.push(engine::TouchPhase::Began, held.x(), held.y());
  game.frames(1);
  const auto still = engine::frameSignature(display);
  for (int frame = 1; frame < 6; ++frame) {
    game.frames(1);
    EXPECT_FALSE(game.game().hints.holdBar.alive()) << "frame " << frame << " of a tap";
  }
  EXPECT_EQ(engine::frameSignature(display), still);
  input.push(engine::TouchPhase::Ended, held.x(), held.y());
  game.frames(1);
  ASSERT_TRUE(man(0).taggedForDeathBool);
  touchMan(0);  // unchosen again

  // A hold: 0.4 s in the bar is seen over his head, part filled, and it fills on.
  input.push(engine::TouchPhase::Began, held.x(), held.y());
  game.frames(1);
  const auto pressed = engine::frameSignature(display);
  runMs(400);
  EXPECT_NE(engine::frameSignature(display), pressed) << "0.4 s into a hold nothing has changed";
  ASSERT_TRUE(fill());
  const engine::Group& bar = *game.game().hints.holdBar.get();
  EXPECT_NEAR(bar.x(), held.x(), 0.01);
  EXPECT_LT(bar.y(), held.y() - held.height() / 2);
  const float early = fill()->xScale();
  EXPECT_GT(early, 0.1f);
  EXPECT_LT(early, 0.6f);
  runMs(300);
  ASSERT_TRUE(fill());
  EXPECT_GT(fill()->xScale(), early);
  // Once the hint shows the bar goes; his hint stands in its place.
  runMs(400);
  EXPECT_FALSE(game.game().hints.holdBar.alive());
  EXPECT_EQ(hintOver(1), "Hint: number 2 (4 hints left)");
  input.push(engine::TouchPhase::Ended, held.x(), held.y());
  game.frames(1);

  // A hold let go early takes its bar with it.
  input.push(engine::TouchPhase::Began, men_.at(1)->x(), men_.at(1)->y());
  runMs(500);
  ASSERT_TRUE(game.game().hints.holdBar.alive());
  input.push(engine::TouchPhase::Ended, men_.at(1)->x(), men_.at(1)->y());
  game.frames(1);
  EXPECT_FALSE(game.game().hints.holdBar.alive());
}

TEST_F(Hints, NoAnswerOrNoHintLeftCostsNothing) {
  for (const nlohmann::json& answer : {nlohmann::json(), nlohmann::json{{"forecast", "damaged"}}}) {
    build(4, answeredRecord(answer));
    hold(0);
    EXPECT_EQ(hintOver(1), "No hint for this level") << answer.dump();
    EXPECT_EQ(hintsLeft(), 5) << answer.dump();
  }

  game.game().saveTable.hints.number = 0;
  game.game().saveTheTable();
  build(4, answeredRecord());
  hold(0);
  EXPECT_EQ(hintOver(1), "");
  EXPECT_EQ(stored().hints.number, 0);
  const engine::Group* menu = game.game().menuGroup.get();
  ASSERT_NE(menu, nullptr) << "the purchase menu is offered";
  EXPECT_GT(menu->numChildren(), 0u);
}

TEST_F(Hints, TheTagCoversNoOtherManWhenItCanHelpIt) {
  // A man standing just over another's head: the lower man's tag goes beside him.
  nlohmann::json record = level_play::designRecord({ManAt{240}, ManAt{240, 245}}, {});
  record["answer"] = {{"forecast", {1}}};
  build(4, record);
  hold(0);
  const auto& shown = game.game().hints.shown;
  ASSERT_TRUE(shown.contains(1));
  const engine::DisplayObject* tag = shown.at(1).get()->parent();
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->y(), men_[0]->y()) << "beside him, at his middle";
  EXPECT_GT(std::abs(tag->x() - men_[0]->x()), men_[0]->width() / 2);
}

TEST_F(Hints, AfterTheStartAHoldShowsNothing) {
  build(4, answeredRecord());
  touchMan(0);
  pressStart();
  ASSERT_TRUE(game.game().started);
  hold(1);
  EXPECT_TRUE(game.game().hints.shown.empty());
  EXPECT_EQ(hintsLeft(), 5);
}

}  // namespace
