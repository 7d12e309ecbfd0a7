// The level editor through the real binary: a design record is put in the
// editor's copy, a script edits it and tries it out, and the trace and the
// stored copy tell what came of it.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/preference_store.h"
#include "engine/trace/trace.h"
#include "play/level_design.h"
#include "support.h"

using testing_support::ofType;
using testing_support::readTrace;
using testing_support::runGame;
using testing_support::TempDir;

namespace {

// Level 5 asks for one man; its start button stands at (420, 47).
constexpr int kLevel = 5;
constexpr const char* kStart = "420 47";

struct Outcome {
  std::vector<nlohmann::json> trace;
  std::string stored;  // the whole editor's copy as stored at the end

  std::vector<nlohmann::json> of(const std::string& type) const { return ofType(trace, type); }
  nlohmann::json storedRecord() const { return nlohmann::json::parse(stored)["level" + std::to_string(kLevel)]; }
  bool played(const std::string& file) const {
    for (const auto& e : of("sound")) {
      if (e.value("op", "") == "play" && e.value("file", "") == file) return true;
    }
    return false;
  }
  std::string outcome() const {
    const auto outcomes = of("outcome");
    return outcomes.empty() ? "" : outcomes.front().value("result", "");
  }
  /// The record's text after every store that changed it, with what changed it.
  std::vector<std::pair<std::string, std::string>> records() const {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& e : of("edit")) out.emplace_back(e.value("step", ""), e.value("record", ""));
    return out;
  }
};

class EditorRun : public ::testing::Test {
 protected:
  /// Puts `record` in the editor's copy as level 5, the other levels as shipped.
  void seed(const nlohmann::json& record) {
    std::ifstream in(std::filesystem::path(VIMBREL_SOURCE_RESOURCES) / vimbrel::kDesignFileName);
    nlohmann::json table = nlohmann::json::parse(in);
    table["level" + std::to_string(kLevel)] = record;
    engine::Trace quiet;
    std::string error;
    auto store = engine::PreferenceStore::open(dir_ / "data" / "preferences.sqlite3", quiet, &error);
    ASSERT_TRUE(store) << error;
    ASSERT_TRUE(store->set(vimbrel::kDesignPreferenceKey, table.dump()));
  }
  /// Runs the editor on level 5 with these script lines, on what the last run left.
  Outcome run(const std::string& script, int quitMs = 9000) {
    std::ofstream(dir_ / "script.txt") << script << "\n" << quitMs << " quit\n";
    std::string output;
    const int status = runGame("--headless --debug --data-dir " + (dir_ / "data").string() + " --scene stages.level" +
                                   std::to_string(kLevel) + " --script " + (dir_ / "script.txt").string() +
                                   " --trace " + (dir_ / "trace.jsonl").string(),
                               &output);
    EXPECT_EQ(status, 0) << output;
    Outcome result;
    result.trace = readTrace(dir_ / "trace.jsonl");
    engine::Trace quiet;
    std::string error;
    auto store = engine::PreferenceStore::open(dir_ / "data" / "preferences.sqlite3", quiet, &error);
    if (store) result.stored = store->get(vimbrel::kDesignPreferenceKey).value_or("");
    EXPECT_FALSE(result.stored.empty()) << error;
    return result;
  }
  Outcome run(const nlohmann::json& record, const std::string& script, int quitMs = 9000) {
    seed(record);
    return run(script, quitMs);
  }
  std::filesystem::path file(const std::string& name) const { return dir_ / name; }

 private:
  TempDir dir_;
};

nlohmann::json place(double x, double y, double w, double h) {
  return {{"xposition", x}, {"yposition", y}, {"width", w}, {"height", h}};
}
nlohmann::json man(double x) { return {{"xposition", x}, {"yposition", 309.5}, {"scale", 1}}; }

}  // namespace

TEST_F(EditorRun, AfterAScaleReleaseTheSpillLetsBallsThroughAndTheBarrelExplodes) {
  // A ball over a spill over the man; a barrel that falls to the floor.
  const nlohmann::json record = {
      {"circleCount", 1}, {"circleInt", {place(240, 150, 30, 30)}},
      {"spillCount", 1}, {"spillInt", {place(240, 230, 50, 50)}},
      {"explosionCount", 1}, {"explosionInt", {place(400, 150, 50, 50)}},
      {"manCount", 1}, {"manInt", {man(240)}}};
  const Outcome r = run(record, std::string(R"(
    300 tap 240 230
    600 tap 240 230
    800 down 75 35
    820 move 85 35
    840 move 95 35
    860 up 95 35
    900 tap 280 25
    1000 tap 400 150
    1300 tap 400 150
    1500 down 75 35
    1520 move 85 35
    1540 up 85 35
    1600 tap 280 25
    3000 tap 240 300
    3300 tap )") + kStart);
  const nlohmann::json stored = r.storedRecord();
  ASSERT_EQ(stored["spillInt"][0]["width"], 70) << "the spill was scaled";
  ASSERT_EQ(stored["explosionInt"][0]["width"], 60) << "the barrel was scaled";
  EXPECT_EQ(r.outcome(), "COMPLETE") << "the ball fell through the spill onto the chosen man";
  EXPECT_TRUE(r.played("sounds/explosion.mp3")) << "the barrel exploded on the floor";
}

TEST_F(EditorRun, ADraggedPistonStrokesFromItsNewPlace) {
  // Built far from the ball; dragged beside it, its stroke shoves the ball into the man.
  const nlohmann::json record = {
      {"circleCount", 1}, {"circleInt", {place(226, 329, 20, 20)}},
      {"pistonCount", 1},
      {"pistonInt", {{{"xposition", 100}, {"yposition", 312}, {"width", 25}, {"height", 50}, {"rotation", 90},
                      {"power", 9}}}},
      {"manCount", 1}, {"manInt", {man(300)}}};
  const Outcome r = run(record, std::string(R"(
    300 down 100 312
    320 move 150 312
    340 move 200 312
    360 up 200 312
    1000 tap 300 300
    1300 tap )") + kStart);
  ASSERT_EQ(r.storedRecord()["pistonInt"][0]["xposition"], 200);
  EXPECT_EQ(r.outcome(), "COMPLETE");
}

TEST_F(EditorRun, TapsOnNeighboursOrThePaletteOpenNoPanel) {
  // A square and a box side by side; a ball under the palette's ring icon.
  const nlohmann::json record = {
      {"squareCount", 1}, {"squareInt", {place(200, 250, 30, 30)}},
      {"boxCount", 1}, {"boxInt", {place(245, 250, 50, 11)}},
      {"circleCount", 1}, {"circleInt", {place(80, 100, 30, 30)}},
      {"manCount", 1}, {"manInt", {man(400)}}};
  const Outcome neighbours = run(record, R"(
    300 tap 205 250
    1500 tap 240 250
    4000 tap 80 100
    4400 tap 80 100)");
  EXPECT_TRUE(neighbours.of("panel").empty()) << neighbours.of("panel").front();
  EXPECT_EQ(neighbours.storedRecord()["donutCount"], 2) << "the palette's taps added two rings";

  // The same two taps on one piece are a double tap.
  const Outcome same = run(record, R"(
    300 tap 240 250
    1500 tap 245 250)");
  ASSERT_EQ(same.of("panel").size(), 1u);
  EXPECT_EQ(same.of("panel")[0]["kind"], "box");
}

// How dark the screenshot is at a point of the content (0 black, 255 white).
int darknessAt(const std::filesystem::path& png, float x, float y) {
  struct Free {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
  };
  std::unique_ptr<SDL_Surface, Free> loaded(IMG_Load(png.c_str()));
  if (!loaded) return -1;
  std::unique_ptr<SDL_Surface, Free> picture(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
  const float scale = static_cast<float>(picture->w) / 480;
  const int px = static_cast<int>(x * scale), py = static_cast<int>(y * scale);
  const auto* p = static_cast<const Uint8*>(picture->pixels) + py * picture->pitch + 4 * px;
  return (p[0] + p[1] + p[2]) / 3;
}

TEST_F(EditorRun, AddedPiecesKeepTheirRecordsWithNoGapAndAreBuiltFromThemAgain) {
  const nlohmann::json record = {{"boxCount", 1}, {"boxInt", {place(100, 250, 50, 11)}},
                                 {"circleCount", 1000000}, {"circleInt", {place(200, 200, 40, 40)}},
                                 {"manCount", 1}, {"manInt", {man(400)}}};
  // Add two boxes, drag the second, add a ball, delete the first box by
  // holding it, and add one more box.
  const std::string before = file("before.png").string();
  const Outcome edited = run(record, "100 screenshot " + before + R"(
    300 tap 400 100
    400 tap 400 100
    500 down 300 300
    520 move 330 280
    540 move 340 270
    560 up 340 270
    700 tap 40 100
    900 down 100 250
    2100 up 100 250
    2300 tap 400 100)", 2500);
  const nlohmann::json stored = edited.storedRecord();
  for (const char* kind : {"box", "circle"}) {
    const std::string k = kind;
    for (const auto& entry : stored[k + "Int"]) EXPECT_TRUE(entry.is_object()) << k << ": " << stored[k + "Int"];
    EXPECT_EQ(stored[k + "Count"], stored[k + "Int"].size()) << k;
  }
  EXPECT_EQ(stored["boxInt"], nlohmann::json::parse(R"([
      {"xposition":300,"yposition":300,"width":50,"height":11},
      {"xposition":340.0,"yposition":270.0,"width":50,"height":11},
      {"xposition":300,"yposition":300,"width":50,"height":11}])"));
  EXPECT_EQ(stored["circleInt"].size(), 2u) << "the ball went in after the one record, not at a millionth place";

  // Entered again, the level builds the boxes that were never moved from
  // their records: the outline of one shows at the default place.
  const std::string after = file("after.png").string();
  run("100 screenshot " + after, 200);
  constexpr float kBoxTop = 300 - 11.0f / 2, kBoxLeft = 300 - 25;
  EXPECT_GT(darknessAt(before, 290, kBoxTop), 150) << "nothing stood there at first";
  EXPECT_LT(darknessAt(after, 290, kBoxTop), 60) << "the box's top edge";
  EXPECT_LT(darknessAt(after, kBoxLeft, 300), 60) << "the box's left edge";
}

TEST_F(EditorRun, UndoPutsBackTheStoredRecordByteForByteAfterEveryKindOfEdit) {
  const nlohmann::json record = {{"boxCount", 1}, {"boxInt", {place(100, 250, 50, 11)}},
                                 {"circleCount", 1}, {"circleInt", {place(300, 200, 40, 40)}},
                                 {"manCount", 1}, {"manInt", {man(400)}}};
  seed(record);
  const std::string entered = run("", 100).stored;  // the copy as an entry of the level leaves it

  seed(record);
  const Outcome r = run(R"(
    300 tap 120 100
    600 down 300 200
    620 move 320 205
    640 move 340 210
    660 up 340 210
    900 down 100 250
    2100 up 100 250
    2300 tap 340 210
    2600 tap 340 210
    2800 down 65 35
    2820 move 85 35
    2840 up 85 35
    2900 tap 280 25
    3200 tap 400 300
    3500 tap 400 300
    3700 tap 120 23
    3800 tap 280 25
    4000 key ctrl+z
    4200 key ctrl+z
    4400 key ctrl+z
    4600 key ctrl+z
    4800 key ctrl+z
    5000 key ctrl+z
    5200 key ctrl+shift+z
    5400 key ctrl+z)", 5600);
  const auto records = r.records();
  std::vector<std::string> steps;
  for (const auto& [step, text] : records) steps.push_back(step);
  // Entries after each undo or redo store nothing new: only the steps show.
  ASSERT_EQ(steps, (std::vector<std::string>{"enter", "edit", "edit", "edit", "edit", "edit", "undo", "enter",
                                             "undo", "enter", "undo", "enter", "undo", "enter", "undo", "enter",
                                             "redo", "enter", "undo", "enter"}))
      << "the sixth undo has nothing to undo";
  const auto text = [&records](std::size_t i) { return records[i].second; };
  // The edits: an added square, a moved ball, a deleted box, a scaled ball, a man's order.
  const nlohmann::json added = nlohmann::json::parse(text(1)), moved = nlohmann::json::parse(text(2)),
                       deleted = nlohmann::json::parse(text(3)), scaled = nlohmann::json::parse(text(4)),
                       ordered = nlohmann::json::parse(text(5));
  EXPECT_EQ(added["squareCount"], 1);
  EXPECT_EQ(moved["circleInt"][0]["xposition"], 340);
  EXPECT_EQ(deleted["boxCount"], 0);
  EXPECT_EQ(scaled["circleInt"][0]["width"], 60);
  EXPECT_EQ(ordered["manInt"][0]["order"], "3");
  // Each undo puts back the text stored before its edit, and the entry that
  // builds the level again finds exactly that.
  for (std::size_t undo = 0; undo < 5; ++undo) {
    const std::size_t at = 6 + 2 * undo, before = 4 - undo;
    EXPECT_EQ(text(at), text(before)) << "undo " << undo + 1;
    EXPECT_EQ(text(at + 1), text(before)) << "entry after undo " << undo + 1;
  }
  EXPECT_EQ(text(16), text(1)) << "the redo";
  EXPECT_EQ(text(18), text(0));
  EXPECT_EQ(r.stored, entered) << "the whole copy is as the entry left it, byte for byte";
}

TEST_F(EditorRun, KeyCChecksTheLevelAsStoredWithTheLevelToolsRules) {
  // Two men, a ball over one of them: one forecast of two wins. Then the
  // ball is dragged over the floor between them, and no forecast wins.
  const nlohmann::json record = {{"circleCount", 1}, {"circleInt", {place(240, 200, 30, 30)}},
                                 {"manCount", 2}, {"manInt", {man(240), man(400)}}};
  const Outcome r = run(record, R"(
    300 key c
    600 down 240 200
    620 move 300 200
    640 move 320 200
    660 up 320 200
    900 key c)", 1000);
  std::vector<nlohmann::json> answers;
  for (const auto& e : r.of("check")) {
    if (e.contains("answer")) answers.push_back(e["answer"]);
  }
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0], nlohmann::json({"Level 5: 1 of 2 forecasts win", "A blind guess wins 50% of the time"}));
  EXPECT_EQ(answers[1], nlohmann::json({"Level 5: none of 2 forecasts wins", "It cannot be won"}));
}
