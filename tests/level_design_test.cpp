// Reading a design record: counts never exceed their lists, whatever number
// the record holds, and placement numbers stay in the range the build takes.
#include <gtest/gtest.h>

#include "play/level_design.h"
#include "play/level_scene.h"
#include "support.h"

using nlohmann::json;

namespace {

TEST(LevelDesignReading, CountIsClampedToItsList) {
  const json two = json::array({json::object(), json::object()});
  struct Case {
    json count;
    json list;
    int expected;
  };
  // A double beyond the range of int cannot be cast to it without undefined behaviour, so a count
  // like 1e308 has to be limited before it becomes an int. A fraction is cut off, 1.9 to 1, and a
  // negative count, a count in quotes or a missing list gives none.
  const std::vector<Case> cases = {
      {2, two, 2},
      {2147483647, two, 2},
      {2000000000, json::array({json::object()}), 1},
      {1e12, two, 2},
      {1e308, two, 2},
      {1.9, two, 1},
      {-5, two, 0},
      {-2147483649.0, two, 0},
      {"2", two, 0},
      {3, json(), 0},
      {3, json("not a list"), 0},
  };
  for (const Case& c : cases) {
    json record = {{"circleCount", c.count}};
    // A null list stands for a record that has no such key at all, which is a different case from
    // a key that holds something other than a list.
    if (!c.list.is_null()) record["circleInt"] = c.list;
    EXPECT_EQ(vimbrel::pieceCount(record, "circle"), c.expected) << record.dump();
  }
}

TEST(LevelDesignReading, PlacementNumbersStayInTheirRange) {
  // Nearly every number lies outside its range on purpose: positions are held within 2000 either
  // way, sizes at 1 or more, scale at 0.05 or more, rotation at 3600 and later at 1e6 at the most.
  // Only power lies inside and must come back unchanged.
  const json placement = {{"xposition", 1e300}, {"yposition", -1e300}, {"width", 0},   {"height", -4},
                          {"scale", 0},         {"rotation", 1e9},     {"power", 2.5}, {"later", 1e200}};
  EXPECT_EQ(vimbrel::placementNumber(placement, "xposition"), 2000);
  EXPECT_EQ(vimbrel::placementNumber(placement, "yposition"), -2000);
  EXPECT_EQ(vimbrel::placementNumber(placement, "width"), 1);
  EXPECT_EQ(vimbrel::placementNumber(placement, "height"), 1);
  EXPECT_EQ(vimbrel::placementNumber(placement, "scale"), 0.05);
  EXPECT_EQ(vimbrel::placementNumber(placement, "rotation"), 3600);
  EXPECT_EQ(vimbrel::placementNumber(placement, "power"), 2.5) << "in range: as it is";
  EXPECT_EQ(vimbrel::placementNumber(placement, "later"), 1e6);
  // The third argument is what a missing field gives.
  EXPECT_EQ(vimbrel::placementNumber(placement, "absent", 7), 7);
  // An absent size is built in the range too (fuzzing found a spill 0 wide, with no body).
  EXPECT_EQ(vimbrel::placementNumber(json::object(), "width"), 1);
  EXPECT_EQ(vimbrel::placementNumber(json{{"height", "tall"}}, "height"), 1);
}

TEST(LevelDesignReading, WhatTheBuildChangesIsSaidLineByLine) {
  const json record = {
      {"circleCount", 1e12},
      {"circleInt", {{{"xposition", 1e9}, {"yposition", 5}, {"width", 0}, {"height", 20}}, 7}},
      {"donutCount", "two"},
      {"manCount", 1},
      {"manInt", {{{"xposition", 10}, {"yposition", 10}, {"order", 5e6}, {"scale", 1}}}},
      {"boxCount", 1},
      {"boxInt", {{{"xposition", 10}, {"yposition", 10}, {"width", 30}, {"height", 30}}, {{"width", -1}}}},
  };
  // The whole list is compared, so its order counts too: the count of a kind comes before its
  // records, and width before xposition although the record names them the other way round.
  // Records are numbered from 1, so circleInt[2] is the bare 7.
  EXPECT_EQ(vimbrel::clampsOf(record),
            (std::vector<std::string>{"circleCount 1e+12: built 2, the records of circleInt",
                                      "circleInt[1].width 0: held at 1",
                                      "circleInt[1].xposition 1e+09: held at 2000", "circleInt[2] is not a record: skipped",
                                      "donutCount is not a number: built none"}))
      << "a man's order is no placement number; a box past its count is never built";
  // Bounded: a record of thousands of damaged numbers is said in a few lines.
  json many = {{"squareCount", 500}, {"squareInt", json::array()}};
  // The widths run from -1 to -500, each below the least size of 1, so every record gives one
  // line. With a limit of 10 there are ten of them and a last line for the other 490, eleven in
  // all.
  for (int i = 0; i < 500; ++i) many["squareInt"].push_back({{"width", -i - 1}});
  const std::vector<std::string> lines = vimbrel::clampsOf(many, 10);
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines.back(), "and 490 more");
}

TEST(LevelDesignReading, EveryShippedLevelIsBuiltAsItIsStored) {
  const json table = json::parse(testing_support::readFile(std::filesystem::path(VIMBREL_SOURCE_RESOURCES) /
                                                          vimbrel::kDesignFileName));
  for (int level = 1; level <= 72; ++level) {
    const std::string key = "level" + std::to_string(level);
    // The table is const, and reading a missing key of a const json object is undefined, so the
    // test has to stop here if a level is absent.
    ASSERT_TRUE(table.contains(key)) << key;
    EXPECT_EQ(vimbrel::clampsOf(table[key]), std::vector<std::string>{}) << key;
  }
}

TEST(LevelDesignReading, WholeNumbersOfARecordAreNeverCastOutOfRange) {
  // A man's order of 6.7e53 once reached an int cast as it is (undefined).
  const std::vector<std::pair<json, int>> cases = {
      {3, 3},         {2.9, 2},        {-2.9, -2},         {6.66e53, 1000000000},
      {-1e20, -1000000000}, {json(18446744073709551615u), 1000000000},
      {"3", 0},       {json(), 0},     {json::array({1}), 0},
  };
  // Both forms are tried with each value: the number by itself and as a field of a record. The
  // results end at a billion either way, well inside an int. The largest unsigned 64-bit number is
  // among the values because cast to a signed type it would turn into -1.
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(vimbrel::wholeNumber(value), expected) << value.dump();
    EXPECT_EQ(vimbrel::wholeNumber(json{{"toSelect", value}}, "toSelect"), expected) << value.dump();
  }
  EXPECT_EQ(vimbrel::wholeNumber(json{{"other", 1}}, "toSelect"), 0);
  EXPECT_EQ(vimbrel::wholeNumber(json::array(), "toSelect"), 0);
}

TEST(LevelDesignReading, ACountOfTheIntRangeBuildsTheOneRecordThatExists) {
  testing_support::HeadlessGame game;
  game.enter();
  // The working file, as entering the level reads it.
  const auto file = game.engine().folders().document(vimbrel::kDesignFileName);
  json table = json::parse(testing_support::readFile(file));
  table["level1"]["circleCount"] = 2147483647;
  // The test means something only while the list holds a single record, far fewer than the count
  // now claims.
  ASSERT_EQ(table["level1"]["circleInt"].size(), 1u);
  // The temporary stream closes the file at the end of this line, before the change of scene has
  // the level read it.
  std::ofstream(file) << table.dump();
  game.engine().scenes().gotoScene(vimbrel::levelSceneName(1));
  game.frames(2);
  ASSERT_EQ(game.engine().scenes().currentName(), vimbrel::levelSceneName(1));
  // The message is built only when the check fails, so the first event is not asked for while the
  // list is empty.
  EXPECT_TRUE(game.events("error").empty()) << game.events("error")[0].dump();
}

}  // namespace
