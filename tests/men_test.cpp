// The men: choosing and unchoosing before the start, the judging of strikes
// in the running level, the bursts, and the outcome two seconds after the
// deciding strike.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "level_play.h"
#include "play/level_attempt.h"

using level_play::ballAbove;
using level_play::BallAt;
using level_play::designRecord;
using level_play::ManAt;

namespace {

constexpr double kOutcomeDelayMs = 2000;

class Men : public level_play::LevelPlay {
 protected:
  /// Runs the level until an outcome has shown (or `limitMs` passed) and
  /// `afterMs` more; the game time of the frame in which each man was struck.
  std::map<std::size_t, double> watchStrikes(double afterMs = 500, double limitMs = 8000) {
    std::map<std::size_t, double> when;
    const std::size_t shown = game.events("outcome").size();
    const double end = now() + limitMs;
    std::optional<double> stopAt;
    while (now() < end && (!stopAt || now() < *stopAt)) {
      const double frame = now();
      game.frames(1);
      for (std::size_t i = 0; i < men_.size(); ++i) {
        if (!when.count(i) && struck(i)) when[i] = frame;
      }
      if (!stopAt && game.events("outcome").size() > shown) stopAt = now() + afterMs;
    }
    return when;
  }
  std::size_t bursts() {
    std::size_t n = 0;
    for (const auto& e : game.events("sound")) {
      if (e.value("op", "") == "play" && e.value("file", "") == "sounds/personHit.mp3") ++n;
    }
    return n;
  }
  std::size_t particles() { return tagged("particle").size(); }
};

// Three men on the floor of a level asking for two.
const std::vector<ManAt> kThreeMen = {{100}, {240}, {380}};

struct StrikeCase {
  const char* name;
  std::vector<double> falls;          // per man, how far his ball falls; 0: no ball
  std::vector<std::size_t> touches;   // the men touched, in order (a second touch unchooses)
  const char* result;
  std::size_t decidingMan;            // whose strike the outcome follows by two seconds
};

class StrikeOrder : public Men, public ::testing::WithParamInterface<StrikeCase> {};

TEST_P(StrikeOrder, OutcomeFollowsTheDecidingStrikeByTwoSeconds) {
  const StrikeCase& c = GetParam();
  std::vector<BallAt> balls;
  for (std::size_t i = 0; i < c.falls.size(); ++i) {
    if (c.falls[i] > 0) balls.push_back(ballAbove(kThreeMen[i], c.falls[i]));
  }
  build(7, designRecord(kThreeMen, balls));
  for (std::size_t m : c.touches) touchMan(m);
  pressStart();
  ASSERT_TRUE(game.game().started);

  const auto when = watchStrikes();
  ASSERT_EQ(outcomes(), std::vector<std::string>{c.result});
  ASSERT_TRUE(when.count(c.decidingMan));
  EXPECT_NEAR(*outcomeMs() - when.at(c.decidingMan), kOutcomeDelayMs, engine::kFrameMs);
  // Every man a ball fell on was struck before the outcome stopped the level, and burst once.
  std::size_t withBall = 0;
  for (std::size_t i = 0; i < c.falls.size(); ++i) {
    if (c.falls[i] > 0) {
      ++withBall;
      EXPECT_TRUE(when.count(i)) << "man " << i;
    }
  }
  EXPECT_EQ(bursts(), withBall);
  EXPECT_FALSE(game.engine().physics().running());
  EXPECT_EQ(game.game().attempt->numberInt, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Men, StrikeOrder,
    ::testing::Values(
        StrikeCase{"ChosenMenStruckInTheirTurnComplete", {30, 100, 0}, {0, 1}, "COMPLETE", 1},
        StrikeCase{"ChosenManStruckBeforeHisTurnFails", {100, 30, 0}, {0, 1}, "TRY AGAIN", 1},
        StrikeCase{"UnchosenManStruckFirstFailsWhateverFollows", {60, 120, 10}, {0, 1}, "TRY AGAIN", 2},
        StrikeCase{"UnchosenManStruckAfterTheSuccessChangesNothing", {10, 50, 120}, {0, 1}, "COMPLETE", 1},
        StrikeCase{"ManUnchosenAgainFailsWhenStruck", {10, 60, 120}, {0, 1, 0, 2}, "TRY AGAIN", 0}),
    [](const ::testing::TestParamInfo<StrikeCase>& p) { return std::string(p.param.name); });

TEST_F(Men, TwoFailingStrikesGiveOneMenuAndCostOneLife) {
  // A is chosen and never struck; B and C, unchosen, are struck about 500 ms apart.
  build(1, designRecord(kThreeMen, {ballAbove(kThreeMen[1], 30), ballAbove(kThreeMen[2], 114)}));
  touchMan(0);
  pressStart();
  const auto when = watchStrikes(3000);
  ASSERT_TRUE(when.count(1) && when.count(2));
  EXPECT_NEAR(when.at(2) - when.at(1), 500, 50);
  EXPECT_EQ(outcomes(), std::vector<std::string>{"TRY AGAIN"});
  EXPECT_NEAR(*outcomeMs() - when.at(1), kOutcomeDelayMs, engine::kFrameMs);
  EXPECT_EQ(texts("TRY AGAIN").size(), 1u);
  EXPECT_EQ(stored().lives.number, 4);
}

TEST_F(Men, ManStruckByTwoBallsIsJudgedOnceAndBurstsOnce) {
  // Two small balls side by side fall onto A (chosen) together, and two onto B
  // (unchosen) together, half a second later.
  const std::vector<ManAt> men = {{150}, {330}};
  build(1, designRecord(men, {ballAbove(men[0], 40, 14, -8), ballAbove(men[0], 40, 14, 8),
                              ballAbove(men[1], 70, 14, -8), ballAbove(men[1], 70, 14, 8)}));
  touchMan(0);
  pressStart();
  ASSERT_TRUE(runUntil([&] { return struck(1); }));
  runMs(150);  // both bursts have come
  EXPECT_EQ(bursts(), 2u);
  EXPECT_EQ(particles(), 40u);
  EXPECT_EQ(game.game().attempt->correctlySelected, 1);
  EXPECT_EQ(game.game().attempt->collidedNumber, 2);
  watchStrikes();
  EXPECT_EQ(outcomes(), std::vector<std::string>{"COMPLETE"});
}

struct LimitCase {
  int level;
  std::size_t men;
  std::size_t chosen;  // how many of them a touch each chooses
};

class ChoiceLimit : public Men, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(ChoiceLimit, ChoosingStopsAtTheLevelsCountBeforeLevelFiftyFive) {
  const LimitCase& c = GetParam();
  std::vector<ManAt> men;
  for (std::size_t i = 0; i < c.men; ++i) men.push_back({60 + 70.0 * static_cast<double>(i)});
  build(c.level, designRecord(men, {}));
  for (std::size_t i = 0; i < c.men; ++i) touchMan(i);
  EXPECT_EQ(game.game().attempt->numberInt, static_cast<int>(c.chosen));
  EXPECT_EQ(tagged("man").size(), c.chosen);
  for (std::size_t i = 0; i < c.men; ++i) {
    engine::Text* label = labelOf(i);
    if (i < c.chosen) {
      ASSERT_NE(label, nullptr) << "man " << i;
      EXPECT_EQ(label->text(), std::to_string(i + 1));
      EXPECT_TRUE(man(i).taggedForDeathBool);
    } else {
      EXPECT_EQ(label, nullptr) << "man " << i;
      EXPECT_FALSE(man(i).taggedForDeathBool);
      EXPECT_FLOAT_EQ(men_[i]->alpha(), 1);
    }
  }
  EXPECT_EQ(game.game().levelDesign[vimbrel::levelKey(c.level)]["selected"], c.chosen);
}

INSTANTIATE_TEST_SUITE_P(Men, ChoiceLimit,
                         ::testing::Values(LimitCase{7, 3, 2}, LimitCase{54, 6, 5}, LimitCase{55, 5, 5},
                                           LimitCase{58, 3, 3}),
                         [](const ::testing::TestParamInfo<LimitCase>& p) {
                           return "Level" + std::to_string(p.param.level);
                         });

TEST_F(Men, UnchoosingRenumbersTheOthersAndTheirTurns) {
  const std::vector<ManAt> men = {{100}, {240}, {380}};
  // Struck B, then C, then A: the order of the choice after A's unchoice and rechoice.
  build(13, designRecord(men, {ballAbove(men[0], 140), ballAbove(men[1], 20), ballAbove(men[2], 70)}));
  touchMan(0);
  touchMan(1);
  touchMan(2);
  touchMan(0);  // unchooses A
  EXPECT_EQ(labelOf(0), nullptr);
  EXPECT_EQ(labelOf(1)->text(), "1");
  EXPECT_EQ(labelOf(2)->text(), "2");
  EXPECT_EQ(game.game().attempt->numberInt, 2);
  EXPECT_EQ(game.game().levelDesign["level13"]["selected"], 2);
  EXPECT_FLOAT_EQ(men_[0]->alpha(), 1);
  EXPECT_FALSE(man(0).taggedForDeathBool);

  touchMan(0);
  EXPECT_EQ(labelOf(0)->text(), "3");
  pressStart();
  watchStrikes();
  EXPECT_EQ(outcomes(), std::vector<std::string>{"COMPLETE"});
  EXPECT_EQ(game.game().attempt->correctlySelected, 3);
}

TEST_F(Men, StartNeedsAManStillChosenAfterUnchoosing) {
  for (const bool leaveOne : {true, false}) {
    SCOPED_TRACE(leaveOne ? "one of two unchosen" : "both unchosen");
    build(7, designRecord(kThreeMen, {}));
    touchMan(0);
    touchMan(1);
    touchMan(1);
    if (!leaveOne) touchMan(0);
    pressStart();
    EXPECT_EQ(game.game().started, leaveOne);
    EXPECT_EQ(game.engine().physics().running(), leaveOne);
  }
}

TEST_F(Men, NoChoiceChangesOnceStarted) {
  build(7, designRecord(kThreeMen, {}));
  touchMan(0);
  pressStart();
  ASSERT_TRUE(game.game().started);
  touchMan(1);  // would choose
  touchMan(0);  // would unchoose
  EXPECT_EQ(game.game().attempt->numberInt, 1);
  EXPECT_TRUE(man(0).taggedForDeathBool);
  EXPECT_FALSE(man(1).taggedForDeathBool);
  EXPECT_EQ(tagged("man").size(), 1u);
}

TEST_F(Men, BestCountIsStoredOnlyWhenItGrows) {
  const std::vector<ManAt> men = {{100}, {240}};
  const auto record = designRecord(men, {ballAbove(men[0], 20), ballAbove(men[1], 80)});
  // Each success saves the record once for its achievements; a better count saves it once more.
  for (const auto& [attempt, savesAtOutcome] : {std::pair{1, 2u}, std::pair{2, 1u}}) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    build(7, record);
    touchMan(0);
    touchMan(1);
    pressStart();
    watchStrikes();
    ASSERT_EQ(game.events("outcome").size(), static_cast<std::size_t>(attempt));
    const double outcome = game.events("outcome").back()["ms"];
    std::size_t saves = 0;
    for (const auto& e : game.events("store")) {
      if (e["key"] == "saveTableFile" && e["ms"] == outcome) ++saves;
    }
    EXPECT_EQ(saves, savesAtOutcome);
    EXPECT_EQ(stored().level(7).correctSelected, 2);
  }
}

struct ParticleCase {
  const char* name;
  int level;
  std::vector<ManAt> men;  // all chosen; the first is struck
  std::vector<BallAt> balls;
  const char* through;     // the tag of what they must pass through
};

class Particles : public Men, public ::testing::WithParamInterface<ParticleCase> {
 protected:
  /// A particle's centre lies well inside a ball or the torso of a marker,
  /// deeper than any contact would let it.
  bool insideA(const std::string& tag, const engine::DisplayObject& p) {
    for (auto* o : tagged(tag)) {
      if (!o->isVisible()) continue;
      const float dx = p.x() - o->x(), dy = p.y() - o->y();
      const bool inside = tag == "circle" ? std::hypot(dx, dy) < o->width() / 2 - 2
                                          : dx > -12 && dx < 12 && dy > -17 && dy < 4;
      if (inside) return true;
    }
    return false;
  }
};

TEST_P(Particles, BurstParticlesPassThroughMenAndBallsAndFadeAway) {
  const ParticleCase& c = GetParam();
  build(c.level, designRecord(c.men, c.balls));
  for (std::size_t i = 0; i < c.men.size(); ++i) touchMan(i);
  pressStart();
  ASSERT_TRUE(runUntil([&] { return particles() > 0; }));
  const double burst = now() - engine::kFrameMs;
  const std::size_t bodiesWithParticles = game.engine().physics().bodyCount();
  EXPECT_EQ(particles(), 20u);

  // Once the ball that struck him has come to rest, the particles come down
  // on what lies below and fall through it.
  runMs(600);
  std::size_t framesThrough = 0;
  while (now() < burst + 1500 - engine::kFrameMs) {
    for (auto* p : tagged("particle")) {
      if (insideA(c.through, *p)) {
        ++framesThrough;
        break;
      }
    }
    game.frames(1);
  }
  EXPECT_GT(framesThrough, 4u);

  runUntil([&] { return now() >= burst + 1500 + engine::kFrameMs; });
  EXPECT_EQ(particles(), 0u);
  EXPECT_EQ(game.engine().physics().bodyCount(), bodiesWithParticles - 20);
}

// The struck man floats above the floor, so his particles have some way to fall.
const ManAt kFloating{200, 250};

INSTANTIATE_TEST_SUITE_P(
    Men, Particles,
    ::testing::Values(
        // The ball that struck him lies on the floor beneath him when they come down.
        ParticleCase{"ThroughTheBall", 1, {kFloating}, {ballAbove(kFloating, 30)}, "circle"},
        // A chosen man stands below and beside him, in the way of some of them;
        // a thin ball strikes the floating man and passes the other.
        ParticleCase{"ThroughAChosenMan", 7, {kFloating, {220}}, {ballAbove(kFloating, 20, 10, -5)}, "man"}),
    [](const ::testing::TestParamInfo<ParticleCase>& p) { return std::string(p.param.name); });

TEST_F(Men, SmallManIsDrawnSmallAndStruckLikeABigOne) {
  // The ball passes beside the small man's image but through his full-size torso.
  const std::vector<ManAt> men = {{150, 309.5, 0.5}, {330, 309.5, 0.5}};
  build(1, designRecord(men, {ballAbove(men[0], 30, 8, 11), ballAbove(men[1], 30, 8, 11)}));
  EXPECT_FLOAT_EQ(men_[0]->width(), 14.5f);
  EXPECT_FLOAT_EQ(men_[0]->height(), 30);
  touchMan(0);
  // His number stands over his head, outlined, large enough to read.
  const auto labels = texts("1");
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_GE(labels[0]->fontSize(), 14);
  EXPECT_GT(labels[0]->outlineWidth(), 0);
  EXPECT_LT(labels[0]->y() + labels[0]->height() / 2, men_[0]->y() - men_[0]->height() / 2 + 2);
  const auto markers = tagged("man");
  ASSERT_EQ(markers.size(), 1u);
  EXPECT_FLOAT_EQ(markers[0]->width(), 14.5f);

  pressStart();
  const auto when = watchStrikes();
  EXPECT_TRUE(when.count(0));  // chosen: struck on his marker
  EXPECT_TRUE(when.count(1));  // unchosen: struck on himself
}

TEST_F(Men, LeavingWithStrikesPendingShowsNoOutcomeAndTakesNoLife) {
  // How long after the failing strike the home button is pressed: before the
  // burst, in the very frame the burst falls due, before the outcome, and in
  // the very frame the outcome falls due.
  for (const double afterMs : {50.0, 100.0, 1000.0, kOutcomeDelayMs}) {
    SCOPED_TRACE("home pressed " + std::to_string(afterMs) + " ms after the strike");
    build(1, designRecord(kThreeMen, {ballAbove(kThreeMen[1], 30), ballAbove(kThreeMen[2], 60)}));
    touchMan(0);
    pressStart();
    const auto strike = runUntil([&] { return struck(1); });
    ASSERT_TRUE(strike);
    const double strikeFrame = *strike - engine::kFrameMs;
    // The pause menu opens one frame before the home button is pressed.
    runUntil([&] { return now() >= strikeFrame + afterMs - engine::kFrameMs - 1; });
    openPauseMenu();
    pressPauseHome();
    men_.clear();
    ASSERT_EQ(game.engine().scenes().currentName(), "mainMenu");
    runMs(3000);
    EXPECT_TRUE(game.events("outcome").empty());
    EXPECT_TRUE(game.events("error").empty()) << game.events("error").front().dump();
    EXPECT_EQ(stored().lives.number, 5);
    EXPECT_EQ(game.game().saveTable.lives.number, 5);
  }
}

TEST_F(Men, WhatAReplacedAttemptStartedCountsIntoNothing) {
  // Man 1, not chosen, is struck first and the outcome falls due two seconds
  // later; man 0, chosen, is struck after that. The attempt is replaced in
  // between, as a new build of the level replaces it, without the scene
  // being left, so the scene's timers and listeners all stay alive.
  build(1, designRecord(kThreeMen, {ballAbove(kThreeMen[1], 30), ballAbove(kThreeMen[0], 120)}));
  touchMan(0);
  pressStart();
  ASSERT_TRUE(runUntil([&] { return struck(1); }));
  ASSERT_TRUE(game.game().attempt->lost);
  std::weak_ptr<vimbrel::LevelAttempt> old = game.game().attempt;
  game.game().attempt = std::make_shared<vimbrel::LevelAttempt>(1, &game.game().saveTable.level(1));
  EXPECT_TRUE(old.expired()) << "the game is the attempt's only owner";

  runMs(3000);
  // The chosen man's ball has come down through him in the meantime, unjudged.
  bool ballPassed = false;
  for (const engine::DisplayObject* ball : tagged("circle")) {
    if (std::abs(ball->x() - men_[0]->x()) < 5 && ball->y() > men_[0]->y()) ballPassed = true;
  }
  EXPECT_TRUE(ballPassed);
  EXPECT_FALSE(struck(0));
  const vimbrel::LevelAttempt& fresh = *game.game().attempt;
  EXPECT_FALSE(fresh.lost);
  EXPECT_FALSE(fresh.win);
  EXPECT_EQ(fresh.collidedNumber, 1);
  EXPECT_EQ(fresh.correctlySelected, 0);
  EXPECT_FALSE(fresh.outcomeShown);
  EXPECT_TRUE(outcomes().empty());
  EXPECT_EQ(bursts(), 0u);
  EXPECT_EQ(game.game().saveTable.lives.number, 5);
  EXPECT_TRUE(game.events("error").empty()) << game.events("error").front().dump();
}


// From level 55 the count is hidden and more men than asked may be chosen:
// every chosen man must be struck in his turn, the last chosen decides, and
// at least the asked number must be chosen. Level 58 asks for two.
const std::vector<ManAt> kFourMen = {{60}, {170}, {280}, {390}};
constexpr std::size_t kByTheEndRule = 99;

class HiddenCount : public Men, public ::testing::WithParamInterface<StrikeCase> {};

TEST_P(HiddenCount, EveryChosenManMustBeStruckInHisTurn) {
  const StrikeCase& c = GetParam();
  std::vector<BallAt> balls;
  for (std::size_t i = 0; i < c.falls.size(); ++i) {
    if (c.falls[i] > 0) balls.push_back(ballAbove(kFourMen[i], c.falls[i]));
  }
  build(58, designRecord(kFourMen, balls));
  for (std::size_t m : c.touches) touchMan(m);
  pressStart();
  const auto when = watchStrikes(500, 20000);
  ASSERT_EQ(outcomes(), std::vector<std::string>{c.result});
  if (c.decidingMan != kByTheEndRule) {
    ASSERT_TRUE(when.count(c.decidingMan));
    EXPECT_NEAR(*outcomeMs() - when.at(c.decidingMan), kOutcomeDelayMs, engine::kFrameMs);
  } else {
    // Every piece has come to rest after the last strike: no chosen man can be struck any more.
    ASSERT_TRUE(when.count(1));
    EXPECT_GT(*outcomeMs() - when.at(1), kOutcomeDelayMs + 500);
    EXPECT_LT(*outcomeMs() - when.at(1), kOutcomeDelayMs + vimbrel::kUndecidedAfterMs);
  }
  EXPECT_EQ(stored().lives.number, std::string(c.result) == "COMPLETE" ? 5 : 4);
}

INSTANTIATE_TEST_SUITE_P(
    Men, HiddenCount,
    ::testing::Values(
        StrikeCase{"TheRightMenAloneComplete", {30, 100, 0, 0}, {0, 1}, "COMPLETE", 1},
        StrikeCase{"TheRightMenAndTheNextStruckComplete", {30, 100, 170, 0}, {0, 1, 2}, "COMPLETE", 2},
        StrikeCase{"TheRightMenAndAManNeverStruckFail", {30, 100, 0, 0}, {0, 1, 3}, "TRY AGAIN", kByTheEndRule},
        StrikeCase{"TheRightMenAndAManStruckAfterAnotherFail", {30, 100, 170, 0}, {0, 1, 3}, "TRY AGAIN", 2},
        StrikeCase{"FewerThanAskedFailAtTheLastChosensStrike", {30, 100, 0, 0}, {0}, "TRY AGAIN", 0}),
    [](const ::testing::TestParamInfo<StrikeCase>& p) { return std::string(p.param.name); });

// Every attempt ends: one that nothing decides fails 8 s after the last
// strike of a man (or the start), or once everything rests, whichever comes
// first, and the menu follows two seconds later as after any failure.
struct EndCase {
  const char* name;
  int level;
  std::vector<double> falls;  // per man of kFourMen
  std::vector<std::size_t> touches;
  bool swinging;  // a wrecking ball swings above the men, so something always moves
};

class EveryAttemptEnds : public Men, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EveryAttemptEnds, AnAttemptNothingCanDecideFails) {
  const EndCase& c = GetParam();
  std::vector<BallAt> balls;
  for (std::size_t i = 0; i < c.falls.size(); ++i) {
    if (c.falls[i] > 0) balls.push_back(ballAbove(kFourMen[i], c.falls[i]));
  }
  nlohmann::json record = designRecord(kFourMen, balls);
  if (c.swinging) {
    // Over the two men on the right, who have no ball, and high enough to miss their heads.
    record["wreckingCount"] = 1;
    record["wreckingInt"] = {{{"xBass", 340}, {"yBass", 100}, {"xBall", 430}, {"yBall", 100}, {"width", 30},
                              {"height", 30}, {"swing", 45}}};
  }
  build(c.level, record);
  for (std::size_t m : c.touches) touchMan(m);
  const double start = now();
  pressStart();
  const auto when = watchStrikes(500, 25000);
  ASSERT_EQ(outcomes(), std::vector<std::string>{"TRY AGAIN"});
  EXPECT_EQ(stored().lives.number, 4);
  double last = start;
  for (const auto& [man, ms] : when) last = std::max(last, ms);
  const double after = *outcomeMs() - last;
  if (c.swinging) {
    EXPECT_NEAR(after, vimbrel::kUndecidedAfterMs + kOutcomeDelayMs, 2 * engine::kFrameMs);
  } else {
    EXPECT_GT(after, kOutcomeDelayMs + 500);
    EXPECT_LT(after, kOutcomeDelayMs + vimbrel::kUndecidedAfterMs - 1000);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Men, EveryAttemptEnds,
    ::testing::Values(
        // Level 7 asks for two men; one is chosen, and struck.
        EndCase{"TooFewChosenFailOnceEverythingRests", 7, {30, 0, 0, 0}, {0}, false},
        EndCase{"TooFewChosenFailEightSecondsAfterTheLastStrike", 7, {30, 0, 0, 0}, {0}, true},
        EndCase{"NobodyStruckFailsEightSecondsAfterTheStart", 7, {}, {0}, true},
        // Level 58 hides its count of two; the third chosen man is never struck.
        EndCase{"AChosenManNeverStruckFailsEightSecondsAfterTheLastStrike", 58, {30, 100, 0, 0}, {0, 1, 3}, true}),
    [](const ::testing::TestParamInfo<EndCase>& p) { return std::string(p.param.name); });

}  // namespace
