// The store, the advertisements and the outside services through the real
// binary: scripted runs on the iOS, Android and desktop profiles, the
// sandboxes answered by the script's verbs, checked in the trace and in the
// stored progress record.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/save_table.h"
#include "engine/storage/preference_store.h"
#include "engine/trace/trace.h"
#include "level_play.h"
#include "play/level_catalogue.h"
#include "support.h"

using nlohmann::json;
using testing_support::ofType;
using testing_support::readFile;
using testing_support::readTrace;
using testing_support::runGame;
using testing_support::TempDir;

namespace {

// Where the shop's rows are before the strip is scrolled, and the strip's row.
constexpr float kRowY = 231.5f;
constexpr float kWatchAdX = 110.5f;
constexpr float kRemoveAdsX = 308.5f;
// The restore row once the strip has been dragged to its end.
constexpr float kRestoreX = 349.5f;
// The in-level menu's watch-ad row.
constexpr float kInLevelWatchAdX = 210.4f;

// Meant for after a run. A missing record fails the test, and a default record is returned so that
// the remaining checks still run; a fatal assertion cannot be used in a function that returns a
// value.
vimbrel::SaveTable storedRecord(const std::filesystem::path& dataDir) {
  engine::Trace trace;
  std::string error;
  auto store = engine::PreferenceStore::open(dataDir / "preferences.sqlite3", trace, &error);
  EXPECT_TRUE(store) << error;
  auto table = store ? vimbrel::loadSaveTable(*store, trace) : std::nullopt;
  EXPECT_TRUE(table) << "no progress record stored";
  return table ? *table : vimbrel::SaveTable();
}

// Creates the data folder itself, so a test can lay down a record before the game's first start.
void storeRecord(const std::filesystem::path& dataDir, const vimbrel::SaveTable& table) {
  std::filesystem::create_directories(dataDir);
  engine::Trace trace;
  std::string error;
  auto store = engine::PreferenceStore::open(dataDir / "preferences.sqlite3", trace, &error);
  ASSERT_TRUE(store) << error;
  ASSERT_TRUE(vimbrel::saveSaveTable(*store, table));
}

// A script written line by line, each line a frame or more after the last.
class Script {
 public:
  /// A line at this time; a line starting with '#' only lets the time pass.
  Script& at(double ms, const std::string& line) {
    // The time moves on for '#' lines too, although they write nothing. So at(100, "# the shop")
    // followed by then("purchase purchased", 500) writes the single line "600 purchase purchased".
    ms_ = ms;
    if (line.rfind('#', 0) != 0) text_ << static_cast<long long>(ms) << ' ' << line << '\n';
    return *this;
  }
  // The wait counts from the last line, including one that only let time pass.
  Script& then(const std::string& line, double afterMs = 100) { return at(ms_ + afterMs, line); }
  Script& tap(float x, float y) {
    return then("tap " + std::to_string(x) + " " + std::to_string(y));
  }
  /// A slow drag of the strip that ends at rest, so it stops where the finger leaves it.
  Script& drag(float fromX, float toX, float y = kRowY) {
    then("down " + std::to_string(fromX) + " " + std::to_string(y));
    // One move for about every 10 units, 17 ms apart: from 450 to 150 makes 30 moves in 510 ms.
    const int steps = static_cast<int>(std::abs(toX - fromX) / 10);
    for (int i = 1; i <= steps; ++i)
      then("move " + std::to_string(fromX + (toX - fromX) * i / steps) + " " + std::to_string(y),
           17);
    // The finger then rests at the end point for 20 x 17 = 340 ms before it lifts, so no speed is
    // left for the strip to coast on.
    for (int i = 0; i < 20; ++i) then("move " + std::to_string(toX) + " " + std::to_string(y), 17);
    then("up " + std::to_string(toX) + " " + std::to_string(y), 17);
    return then("# settled", 500);
  }
  // The quit line ends the run, since run() sets no frame limit. It comes 200 ms after the last
  // time reached, so a closing '#' line gives the game longer to finish. The script itself is not
  // changed and can be run again.
  std::string text() const {
    return text_.str() + std::to_string(static_cast<long long>(ms_ + 200)) + " quit\n";
  }

 private:
  std::ostringstream text_;
  double ms_ = 0;
};

class StoreRun : public ::testing::Test {
 protected:
  /// Runs the game on a profile with a script; the trace of the run.
  std::vector<json> run(const std::string& platform, const Script& script,
                        const std::string& scene = "shop", const std::string& extra = "") {
    // Script and trace are numbered for each run, while the data folder stays the same. A second
    // run in one test is therefore a restart on the first one's data, and both traces are kept.
    const auto file = dir / ("script" + std::to_string(++runs_));
    std::ofstream(file) << script.text();
    const auto trace = dir / ("trace" + std::to_string(runs_));
    std::string output;
    // An empty scene leaves the option out, and the game then goes through its ordinary start.
    const int status =
        runGame("--headless --platform " + platform + " --data-dir " + data().string() +
                    (scene.empty() ? "" : " --scene " + scene) + " --script " + file.string() +
                    " --trace " + trace.string() + " " + extra,
                &output);
    // Not fatal, so that the trace is still returned for the test's own checks.
    EXPECT_EQ(status, 0) << output;
    return readTrace(trace);
  }
  std::filesystem::path data() const { return dir / "data"; }

  // Without a request this returns all of the service's events, replies among them; with one, only
  // the events that make that request.
  static std::vector<json> service(const std::vector<json>& events, const std::string& name,
                                   const std::string& request = "") {
    std::vector<json> out;
    for (const auto& e : ofType(events, "service")) {
      if (e.value("service", "") == name && (request.empty() || e.value("request", "") == request))
        out.push_back(e);
    }
    return out;
  }
  // Alert events without a message are left out, so each one counted has a text to compare.
  static std::vector<json> shown(const std::vector<json>& events, const std::string& title) {
    std::vector<json> out;
    for (const auto& e : ofType(events, "alert")) {
      if (e.value("title", "") == title && e.contains("message")) out.push_back(e);
    }
    return out;
  }
  static std::vector<json> errors(const std::vector<json>& events) {
    return ofType(events, "error");
  }

  TempDir dir;

 private:
  int runs_ = 0;
};

// The provider is the name that the store's init request must carry on this platform.
struct Profile {
  const char* name;
  const char* provider;
};

// Each test below runs once on iOS and once on Android, with its own temporary folder.
class PurchaseRun : public StoreRun, public ::testing::WithParamInterface<Profile> {};

// The drag moves the strip 300 to the left so that the pack can be tapped. The sandbox's answer
// comes from the script 500 ms later. The default 5 lives become 10, and the pack is consumed
// exactly once, as a product that can be bought repeatedly has to be.
TEST_P(PurchaseRun, BuyingALivesPackSavesTheCount) {
  Script script;
  script.at(100, "# the shop")
      .drag(450, 150)
      .tap(208.5f, kRowY)
      .then("purchase purchased", 500)
      .then("# done", 500);
  const auto events = run(GetParam().name, script);
  EXPECT_TRUE(errors(events).empty()) << errors(events)[0].dump();
  // At start-up only: the purchase is answered through the same listener.
  ASSERT_EQ(service(events, "store", "init").size(), 1u);
  EXPECT_EQ(service(events, "store", "init")[0]["provider"], GetParam().provider);
  ASSERT_EQ(service(events, "store", "purchase").size(), 1u);
  EXPECT_EQ(service(events, "store", "purchase")[0]["productIdentifier"],
            "com.qorta.vimbrel.lives5");
  EXPECT_EQ(service(events, "store", "consumePurchase").size(), 1u);
  EXPECT_EQ(storedRecord(data()).lives.number, 10);
  EXPECT_TRUE(storedRecord(data()).achievement("gainLives"));
}

// The first alert must be closed by its button before the row is tapped again, hence the "alert 1"
// between the attempts.
TEST_P(PurchaseRun, CancelledAndFailedPurchasesSaySorryWithTheirTexts) {
  Script script;
  script.at(100, "# the shop")
      .tap(kRemoveAdsX, kRowY)
      .then("purchase cancelled", 300)
      .then("alert 1", 300)
      .tap(kRemoveAdsX, kRowY)
      .then("purchase failed unknown Cannot connect to the store", 300)
      .then("alert 1", 300);
  const auto events = run(GetParam().name, script);
  const auto sorry = shown(events, "Sorry");
  ASSERT_EQ(sorry.size(), 2u);
  EXPECT_EQ(sorry[0]["message"], "Your purchase has been cancelled, please try again!");
  // The word after "failed" and the text behind it are joined to the sentence without spaces, and
  // the expected text keeps that form.
  EXPECT_EQ(sorry[1]["message"],
            "Your purchase has failed, please try again!unknownCannot connect to the store");
  EXPECT_EQ(sorry[1]["buttons"], json({"OK"}));
  // Neither attempt may switch the advertisements off or earn the achievement that a successful
  // purchase brings.
  EXPECT_TRUE(storedRecord(data()).ads.boolean);
  EXPECT_FALSE(storedRecord(data()).achievement("gainLives"));
}

// The same row is tapped twice, before and after the video is cached. Only the second tap may ask
// for the video, and the lives go from 5 to 6.
TEST_P(PurchaseRun, WatchAdForLifeNeedsADownloadedVideo) {
  Script script;
  script.at(100, "# the shop")
      .tap(kWatchAdX, kRowY)
      .then("alert 1", 300)
      .then("video cached")
      .tap(kWatchAdX, kRowY)
      .then("# done", 300);
  const auto events = run(GetParam().name, script);
  const auto notReady = shown(events, "Ad Not Ready!");
  ASSERT_EQ(notReady.size(), 1u);
  EXPECT_EQ(notReady[0]["message"], "Please check back in a minute!");
  ASSERT_EQ(service(events, "vungle", "showAd").size(), 1u);
  // The request comes later than the alert, so it belongs to the second tap.
  EXPECT_GT(service(events, "vungle", "showAd")[0]["ms"], notReady[0]["ms"]);
  EXPECT_EQ(storedRecord(data()).lives.number, 6);
}

// The defaults are 5 lives and 5 hints, so the grants lead to 8 and 10. No scene is named, so the
// push arrives during an ordinary start.
TEST_P(PurchaseRun, APushWithLivesx3AndHintsx5AddsAndSavesBoth) {
  Script script;
  script.at(500, "push livesx3 hintsx5").then("# delivered");
  const auto events = run(GetParam().name, script, "");
  EXPECT_EQ(storedRecord(data()).lives.number, 8);
  EXPECT_EQ(storedRecord(data()).hints.number, 10);
  // Each grant saved at once: two stores right when the notification arrived.
  const auto notification = service(events, "push");
  ASSERT_FALSE(notification.empty());
  // The service also has events from before the delivery, so the last one gives the time of
  // arrival.
  const double arrived = notification.back()["ms"];
  std::size_t stores = 0;
  // The comparison adds 1 for each store made at exactly that time. A single store for both grants
  // would give 1 and fail.
  for (const auto& e : ofType(events, "store")) stores += e["ms"] == arrived;
  EXPECT_EQ(stores, 2u);
}

// Three runs on one data folder: the purchase, a restore after a restart, and a restore after the
// progress is lost. The account may be charged in the first only.
TEST_P(PurchaseRun, RemoveAdsBoughtOnceIsRestoredWithoutASecondCharge) {
  Script buy;
  buy.at(100, "# the shop").tap(kRemoveAdsX, kRowY).then("purchase purchased", 300);
  const auto bought = run(GetParam().name, buy);
  EXPECT_FALSE(storedRecord(data()).ads.boolean);

  // Restarted, and then started afresh as after a reinstall: the account
  // still owns the removal, and a restore brings it back.
  Script restore;
  // Three drags of 430 each bring the strip to its end, the only position in which the restore
  // row's coordinate holds.
  restore.at(100, "# the shop").drag(450, 20).drag(450, 20).drag(450, 20).tap(kRestoreX, kRowY);
  restore.then("purchase restored", 300).then("# done", 300);
  const auto restarted = run(GetParam().name, restore);
  EXPECT_FALSE(storedRecord(data()).ads.boolean);
  // Only the preferences go. The sandbox keeps its account in a file of its own in the same
  // folder, so the ownership outlives the progress record.
  std::filesystem::remove(data() / "preferences.sqlite3");
  const auto reinstalled = run(GetParam().name, restore);
  EXPECT_FALSE(storedRecord(data()).ads.boolean);
  EXPECT_TRUE(shown(reinstalled, "Notice").empty());  // something was restored

  std::size_t charges = 0;
  for (const auto* events : {&bought, &restarted, &reinstalled}) {
    // The removal is owned for good, so it must never be consumed as a lives pack is.
    EXPECT_TRUE(service(*events, "store", "consumePurchase").empty());
    for (const auto& e : ofType(*events, "service"))
      charges += e.value("reply", "") == "storeTransaction" && e.value("charged", false);
    EXPECT_TRUE(errors(*events).empty()) << errors(*events)[0].dump();
  }
  EXPECT_EQ(charges, 1u);
  for (const auto* events : {&restarted, &reinstalled}) {
    // Ownership has to come back through a restore request; a purchase request here would mean
    // that the game tried to buy it again.
    EXPECT_EQ(service(*events, "store", "restore").size(), 1u);
    EXPECT_TRUE(service(*events, "store", "purchase").empty());
  }
  const json account = json::parse(readFile(data() / "sandbox-store-account.json"));
  EXPECT_EQ(account["owned"], json({"com.qorta.vimbrel.removeads"}));
}

// The push is written as a JSON object here, not as a list of words. The unknown key must neither
// raise an error nor stop the known one, which takes the lives from 5 to 8.
TEST_P(PurchaseRun, APushWithAKeyTheGameDoesNotKnowStillGrants) {
  Script script;
  script.at(500, R"(push {"livesx3": true, "campaign": "spring"})").then("# delivered");
  const auto events = run(GetParam().name, script, "");
  EXPECT_EQ(storedRecord(data()).lives.number, 8);
  EXPECT_TRUE(errors(events).empty());
}

// The script answers the tap with another product than the one asked for. The game must name that
// product to the player and finish its transaction, but grant nothing: the advertisements stay on.
TEST_P(PurchaseRun, APurchaseOfAProductTheGameDoesNotSellIsFinishedAndSaid) {
  Script script;
  script.at(100, "# the shop")
      .tap(kRemoveAdsX, kRowY)
      .then(R"(purchase {"state": "purchased", "productIdentifier": "com.qorta.vimbrel.gold"})",
            300)
      .then("# answered", 300);
  const auto events = run(GetParam().name, script);
  const auto notice = shown(events, "Notice");
  ASSERT_EQ(notice.size(), 1u);
  EXPECT_NE(notice[0]["message"].get<std::string>().find("com.qorta.vimbrel.gold"),
            std::string::npos);
  const auto finished = service(events, "store", "finishTransaction");
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(finished[0]["productIdentifier"], "com.qorta.vimbrel.gold");
  EXPECT_TRUE(storedRecord(data()).ads.boolean);

  // Finished, it does not come again at the next start.
  Script again;
  // Nothing is tapped in this run, so a store transaction could only be an old one delivered
  // again.
  again.at(500, "# started");
  const auto next = run(GetParam().name, again);
  EXPECT_TRUE(shown(next, "Notice").empty());
  for (const auto& e : service(next, "store"))
    EXPECT_NE(e.value("reply", ""), "storeTransaction") << e.dump();
}

// With no life left the start button opens the menu instead of starting the level. The video has
// to be cached before the row is tapped, and after it closes the stored count must be 1.
TEST_P(PurchaseRun, AVideoFromTheStartButtonsMenuShowsInTheBasketAtOnce) {
  vimbrel::SaveTable table;
  table.lives.number = 0;
  storeRecord(data(), table);
  Script script;
  script.at(200, "video cached")
      .tap(420, 47)                  // the start button, no life left: the menu
      .tap(kInLevelWatchAdX, kRowY)  // watch an ad
      .then("video close", 300);
  const auto events = run(GetParam().name, script, "stages.level1");
  EXPECT_EQ(service(events, "vungle", "showAd").size(), 1u);
  EXPECT_EQ(storedRecord(data()).lives.number, 1);
}

INSTANTIATE_TEST_SUITE_P(Profiles, PurchaseRun,
                         ::testing::Values(Profile{"ios", "apple"}, Profile{"android", "google"}),
                         [](const auto& p) { return std::string(p.param.name); });

// Three runs on the same data: the removal is bought, then the shop and the settings are opened
// with the stored record already saying that advertisements are off.
TEST_F(StoreRun, RemovedAdsStayRemovedAfterARestart) {
  Script buy;
  buy.at(100, "# the shop").tap(kRemoveAdsX, kRowY).then("purchase purchased", 300);
  const auto first = run("ios", buy);
  EXPECT_EQ(service(first, "revmob", "showBanner").size(), 1u);
  EXPECT_FALSE(storedRecord(data()).ads.boolean);
  EXPECT_TRUE(storedRecord(data()).achievement("gainLives"));

  // The next start: no banner and no advertising network, but push notifications.
  Script again;
  // The video is announced as cached, and the tap must still answer "Ad Not Ready!", because the
  // network was not started.
  again.at(100, "video cached").tap(kWatchAdX, kRowY).then("# done", 300);
  const auto second = run("ios", again);
  for (const char* network : {"revmob", "chartboost", "vungle"}) {
    for (const auto& e : service(second, network)) {
      // Replies are let through, and so is showAd, which the tap on the watch-ad row may ask for.
      // Any other request would mean that a network was started.
      EXPECT_FALSE(e.contains("request") && e["request"] != "showAd") << e.dump();
    }
  }
  EXPECT_EQ(service(second, "push", "init").size(), 1u);
  EXPECT_EQ(shown(second, "Ad Not Ready!").size(), 1u);

  // The settings' ads row no longer sells anything.
  Script settings;
  // The tap falls on the settings' ads row, which must no longer send a purchase request.
  settings.at(100, "tap 290 250").then("# done", 300);
  const auto third = run("ios", settings, "settings");
  EXPECT_TRUE(service(third, "store", "purchase").empty());
}

// A level's winning forecast (its men, 1-based in the design record's
// "manInt", in choosing order) and when its deciding strike comes: the
// design record's recorded answer, or until the records carry one, the
// first winner that the level tool finds.
struct Answer {
  std::vector<int> forecast;
  // Stays 0 when the record gives a forecast without a time; the test then falls back on a minimum
  // wait.
  double decidedMs = 0;
};

// A recorded answer is taken as it is, and only without one does the level tool run. If the tool
// finds no winner the forecast is empty, which the caller must check before it plays.
Answer winningAnswer(int level, const json& record) {
  if (record.contains("answer")) {
    const json& answer = record["answer"];
    return {answer.at("forecast").get<std::vector<int>>(), answer.value("decidedMs", 0.0)};
  }
  // The tool's output goes to a folder of its own, apart from the test's data, and is removed with
  // it.
  TempDir capture;
  const std::string command = std::string(VIMBREL_LEVELS_BINARY) + " solve " +
                              std::to_string(level) + " > " + (capture / "out").string() +
                              " 2>/dev/null";
  // The shell returns only when the tool has finished, so the output file is complete when it is
  // read.
  EXPECT_EQ(std::system(command.c_str()), 0);
  // Lines like "  COMPLETE  4767 ms  man 4, man 1, man 3  (struck: ...)", winners first.
  std::istringstream lines(readFile(capture / "out"));
  Answer found;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string result;
    words >> result >> found.decidedMs;
    if (result != "COMPLETE") continue;
    // Reads up to the opening bracket and skips the filler words. The sample line above gives the
    // forecast 4, 1, 3 and 4767 ms.
    for (std::string word; words >> word && word[0] != '(';) {
      if (word != "man" && word != "ms") found.forecast.push_back(std::stoi(word));  // "4," is 4
    }
    break;
  }
  return found;
}

// The level is played with real taps at the men's designed places, in the order of the forecast.
// The default record leaves the advertisements on, so the banner is created, then hidden while the
// level runs.
TEST_F(StoreRun, Level72IsWonOnIosWithAdsOnByItsRecordedAnswer) {
  const json design =
      json::parse(readFile(std::filesystem::path(VIMBREL_SOURCE_RESOURCES) / "levelDesignFile.json"));
  const vimbrel::LevelInfo info = vimbrel::levelInfo(72);
  // The record is found through the level's catalogue entry, because the key comes from the
  // entry's record number and not from the level number.
  const json& record = design.at(vimbrel::levelKey(info.record));
  // The time decides how long the script waits after the start button: 4767 ms gives 7767 ms, and
  // anything up to 3000 ms, a missing time included, gives 6000 ms.
  const Answer answer = winningAnswer(72, record);
  ASSERT_FALSE(answer.forecast.empty());
  // The men are touched where the design places them, wherever that is.
  Script script;
  script.at(300, "# the level");
  for (const int man : answer.forecast) {
    // The forecast counts men from 1 and the JSON array from 0.
    const json& place = record.at("manInt").at(man - 1);
    script.tap(place.at("xposition").get<float>(), place.at("yposition").get<float>());
  }
  // The outcome comes 2 s after the deciding strike.
  script.tap(420, info.startButtonY).then("# the outcome", std::max(answer.decidedMs, 3000.0) + 3000);
  const auto events = run("ios", script, vimbrel::levelSceneName(72));
  EXPECT_TRUE(storedRecord(data()).ads.boolean);
  ASSERT_EQ(service(events, "revmob", "createBanner").size(), 1u);
  EXPECT_EQ(service(events, "revmob", "hideBanner").size(), 1u);
  ASSERT_EQ(ofType(events, "outcome").size(), 1u);
  EXPECT_EQ(ofType(events, "outcome")[0]["result"], "COMPLETE");
}

// The two taps lead out of the level to the stage select, without the level being played to its
// end.
TEST_F(StoreRun, TheBannerIsHiddenWhileALevelIsPlayedAndShownOnTheMenus) {
  Script script;
  script.at(300, "# the level").tap(9, 180).then("tap 48 180", 300).then("# the stage select", 500);
  const auto events = run("ios", script, vimbrel::levelSceneName(5));
  std::vector<std::string> calls;
  for (const auto& e : service(events, "revmob")) {
    const std::string request = e.value("request", "");
    // Only showing and hiding are kept, in trace order; the service's other requests would break
    // up the expected sequence.
    if (request == "showBanner" || request == "hideBanner") calls.push_back(request);
  }
  // Shown on the loading screen, hidden for the level, shown on the stage select.
  EXPECT_EQ(calls, std::vector<std::string>({"showBanner", "hideBanner", "showBanner"}));
}

// An iOS account that the game left with `count` lives packs unfinished.
void writeBigAccount(const std::filesystem::path& dataDir, int count) {
  // The entries are all alike, so only their number can show whether one was granted twice or
  // lost.
  json unfinished = json::array();
  for (int i = 0; i < count; ++i)
    unfinished.push_back({{"state", "purchased"}, {"productIdentifier", "com.qorta.vimbrel.lives5"}});
  std::filesystem::create_directories(dataDir);
  // Written in place of the sandbox's account before the game starts, so these purchases are
  // waiting from the first frame.
  std::ofstream(dataDir / "sandbox-store-account.json") << json{{"unfinished", unfinished}}.dump();
}

// An account without the list counts as having nothing unfinished.
std::size_t unfinishedIn(const std::filesystem::path& dataDir) {
  return json::parse(readFile(dataDir / "sandbox-store-account.json")).value("unfinished", json::array()).size();
}

// With at most 32 deliveries a frame, 300 packs need at least 10 frames, and the 60 frames of the
// run leave room for that. All of them granted once makes 5 + 5 x 300 = 1505 lives.
TEST_F(StoreRun, ABigAccountIsRedeliveredAFewAFrameAndEachGrantedOnce) {
  constexpr int kUnfinished = 300;
  writeBigAccount(data(), kUnfinished);
  const auto trace = dir / "trace";
  std::string output;
  ASSERT_EQ(runGame("--headless --platform ios --frames 60 --data-dir " + data().string() + " --trace " +
                        trace.string(),
                    &output),
            0)
      << output;
  const auto events = readTrace(trace);
  // The frames' game times, one for each transaction delivered again.
  std::map<long long, int> perFrame;
  for (const auto& e : ofType(events, "service")) {
    // Only transactions marked as delivered again are counted, grouped by game time, since the
    // events of one frame share the same time.
    if (e.value("reply", "") == "storeTransaction" && e.value("again", false)) ++perFrame[e["ms"].get<long long>()];
  }
  int delivered = 0;
  for (const auto& [ms, n] : perFrame) {
    EXPECT_LE(n, 32) << "at " << ms << " ms";
    delivered += n;
  }
  EXPECT_EQ(delivered, kUnfinished);
  EXPECT_EQ(storedRecord(data()).lives.number, 5 + 5 * kUnfinished);
  EXPECT_EQ(unfinishedIn(data()), 0u);
}

// 3000 packs at no more than 32 a frame take at least 94 frames, which leaves time for the signal
// to arrive while some still wait. The run has no frame limit and would not end by itself.
TEST_F(StoreRun, AStopSignalBetweenRedeliveriesLosesNothingAndGrantsNothingTwice) {
  constexpr int kUnfinished = 3000;
  writeBigAccount(data(), kUnfinished);
  const auto trace = dir / "trace";
  // Made before the fork and kept alive in this scope, because execl takes plain pointers into
  // them. The local name hides the fixture's method, which is why this-> appears below.
  const std::string data = this->data().string(), traceFile = trace.string();
  // The helper used elsewhere returns only after the game has ended. Here the test needs the
  // process id while the game still runs, so that it can send the signal.
  const pid_t game = fork();
  ASSERT_GE(game, 0);
  if (game == 0) {
    // The child's console output is dropped; the trace file is what the parent watches.
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    execl(VIMBREL_BINARY, VIMBREL_BINARY, "--headless", "--platform", "ios", "--data-dir", data.c_str(), "--trace",
          traceFile.c_str(), static_cast<char*>(nullptr));
    // Reached only if execl fails. _exit leaves at once, without running the test program's exit
    // handlers a second time in the child, and 127 then fails the status check.
    _exit(127);
  }
  // Stopped once the first packs are granted, while many still wait.
  for (int i = 0; i < 600 && readFile(trace).find("\"again\":true") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The wait above lasts at most 600 x 50 ms, 30 s. After that the signal is sent even if no
  // delivery was seen.
  kill(game, SIGTERM);
  int status = 0;
  // Waits until the game is gone, so that the account and the database are read only when nothing
  // writes to them any more.
  ASSERT_EQ(waitpid(game, &status, 0), game);
  // The game must handle the signal and exit by itself. A process killed outright by the signal
  // would fail here, before the status is read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  // What is left decides how many lives are expected: 2900 packs still waiting would mean 100
  // granted, so 5 + 500 = 505 lives.
  const std::size_t left = unfinishedIn(this->data());
  EXPECT_GT(left, 0u) << "the stop came between deliveries, not after the last";
  // Every pack is either granted (and finished) or still waiting, never both.
  EXPECT_EQ(storedRecord(this->data()).lives.number, 5 + 5 * (kUnfinished - static_cast<int>(left)));
}

// The tap must bring up one notice, and the trace must hold no store event at all, not even the
// init request that the phone profiles make.
TEST_F(StoreRun, TheDesktopSaysPurchasesAreNotSupported) {
  Script script;
  script.at(100, "# the shop").tap(kRemoveAdsX, kRowY).then("# done", 300);
  const auto events = run("desktop", script);
  const auto notice = shown(events, "Notice");
  ASSERT_EQ(notice.size(), 1u);
  EXPECT_EQ(notice[0]["buttons"], json({"OK"}));
  EXPECT_TRUE(service(events, "store").empty());
  // Nor is there a banner, a Game Center or a RevMob session on the desktop.
  EXPECT_TRUE(service(events, "revmob", "createBanner").empty());
  EXPECT_TRUE(service(events, "gamecenter").empty());
}

TEST_F(StoreRun, AchievementsReachGameCenterInTheirOrderOnlyOnIosAfterALogin) {
  vimbrel::SaveTable table;
  // Set in a mixed order on purpose: the reports must follow the expected list, not the order in
  // which the flags were earned.
  for (const char* flag : {"stage1", "level18", "level1", "tutorial"})
    table.achievement(flag) = true;
  const std::vector<std::string> expected = {
      "com.qorta.vimbrel.tutorial", "com.qorta.vimbrel.gainlives", "com.qorta.vimbrel.level1",
      "com.qorta.vimbrel.level18", "com.qorta.vimbrel.stage1"};
  for (const char* platform : {"ios", "android"}) {
    SCOPED_TRACE(platform);
    // Clears the record and the sandbox's account from the round before, so that both platforms
    // begin with the same four achievements.
    std::filesystem::remove_all(data());
    storeRecord(data(), table);
    // A purchase earns gainLives before the login; the login reports everything.
    Script script;
    script.at(100, "# the shop")
        .tap(kRemoveAdsX, kRowY)
        .then("purchase purchased", 300)
        .then("# bought", 500);
    // The login comes after the purchase, so the achievement earned in between has to be reported
    // along with the stored ones.
    script.then("gamecenter login ok").then("# reported", 300);
    const auto events = run(platform, script);
    const auto unlocked = service(events, "gamecenter", "unlockAchievement");
    EXPECT_TRUE(storedRecord(data()).achievement("gainLives"));
    if (std::string(platform) == "android") {
      // On Android there must be no Game Center event of any kind, although the script sends the
      // same login.
      EXPECT_TRUE(service(events, "gamecenter").empty());
      continue;
    }
    std::vector<std::string> ids;
    for (const auto& u : unlocked) ids.push_back(u["identifier"]);
    EXPECT_EQ(ids, expected);
    const auto login = service(events, "gamecenter");
    // Stays 0 if no login reply is found, and the assertion after the loop then fails.
    double loggedIn = 0;
    for (const auto& e : login) {
      if (e.value("reply", "") == "init") loggedIn = e["ms"];
    }
    ASSERT_GT(loggedIn, 0);
    // The first report is enough to check, since events are listed in trace order.
    EXPECT_GE(unlocked.front()["ms"].get<double>(), loggedIn);
  }
}

// A copy of the shipped resources with its own configuration and level 1
// of two men on the floor with a ball above the left one: choosing the
// right man fails, the left completes.
class LevelRun : public StoreRun {
 protected:
  // Runs before each test, so every test gets its own resource folder. The game is pointed at it
  // with --resources.
  void SetUp() override {
    const std::filesystem::path shipped = VIMBREL_SOURCE_RESOURCES;
    std::filesystem::create_directories(resources());
    // The large folders are only linked. The design file and the configuration are written as
    // separate files, so the shipped ones stay as they are.
    for (const char* entry : {"assets", "sounds"})
      std::filesystem::create_symlink(shipped / entry, resources() / entry);
    // The shipped designs are read whole and one record is replaced, which leaves every other
    // level as it was.
    json design = json::parse(readFile(shipped / "levelDesignFile.json"));
    // The men stand at 150 and 330 across, the same values that the tests pass to play(); the ball
    // hangs above the first.
    const std::vector<level_play::ManAt> men = {{150}, {330}};
    design[vimbrel::levelKey(vimbrel::levelInfo(1).record)] =
        level_play::designRecord(men, {level_play::ballAbove(men[0], 30)});
    std::ofstream(resources() / "levelDesignFile.json") << design.dump();
    std::ofstream(resources() / "config.json") << config.dump();
  }
  std::filesystem::path resources() const { return dir / "resources"; }
  // Taps the man at this position, then the start button, and leaves 5 s for the outcome. So
  // play(150) completes the level and play(330) fails it. The optional last line is sent only
  // after that wait.
  std::vector<json> play(float manX, const std::string& then = "") {
    Script script;
    script.at(200, "tap " + std::to_string(manX) + " 290")
        .then("tap 420 47")
        .then("# the outcome", 5000);
    if (!then.empty()) script.then(then);
    return run("ios", script, "stages.level1", "--resources " + resources().string());
  }

  // Values that no trace field or console line could hold by chance.
  const json config = {{"analyticsTrackingId", "UA-SECRET-ANALYTICS"},
                       {"vungleAppId", "918273645"},
                       {"chartboostAppId", "c0ffee00c0ffee00c0ffee01"},
                       {"chartboostAppSignature", "5ea15ea15ea15ea15ea15ea15ea15ea15ea15ea1"},
                       {"revmobIds", {{"iPhone OS", "4e40b0b4e40b0b4e40b0b4e4"}}},
                       {"facebookAppId", "1357913579135791"},
                       {"sharePictureLink", "https://secret.example/icon.png"},
                       {"shareStoreLink", "https://secret.example/store"},
                       {"gameThriveAppId", "7a7a7a7a-1b1b-2c2c-3d3d-4e4e4e4e4e4e"}};
};

// The failing man is chosen because a failure also brings up the fullscreen advertisement, so more
// of the services are used in the run.
TEST_F(LevelRun, NoIdentifierOrSignatureReachesTheTraceOrTheConsole) {
  // Every service is asked something: start-up, a level's preloads and its
  // failure's advertisement, a sign-in, a push.
  play(330, "gamecenter login ok");
  std::string everything;
  // Collects each trace file in the test's folder; the script files lie beside them and are passed
  // over.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    if (entry.path().filename().string().rfind("trace", 0) == 0)
      everything += readFile(entry.path());
  }
  // Makes sure that the services did leave events. On an empty text the searches below would find
  // nothing and pass.
  ASSERT_NE(everything.find("\"service\":\"revmob\""), std::string::npos);
  std::string output;
  // A second, short run, because run() does not hand back the console output.
  runGame("--headless --platform ios --frames 60 --data-dir " + data().string() + " --resources " +
              resources().string(),
          &output);
  everything += output;
  // Taken from the configuration itself, so a new entry is checked without a change here. An entry
  // that is an object, as the RevMob one is, is represented by its first value.
  for (const auto& [key, value] : config.items()) {
    const std::string secret =
        value.is_string() ? value.get<std::string>() : value.begin()->get<std::string>();
    EXPECT_EQ(everything.find(secret), std::string::npos) << key;
  }
}

// The hidden fullscreen request at the start of the level prepares the advertisement, and the one
// shown after the failure must carry the same ad value as the last one prepared.
TEST_F(LevelRun, AFailedLevelShowsTheAdPreparedAtItsStartACompletedOneDoesNot) {
  const auto failed = play(330);
  ASSERT_EQ(ofType(failed, "outcome").size(), 1u);
  EXPECT_EQ(ofType(failed, "outcome")[0]["result"], "TRY AGAIN");
  const auto hidden = service(failed, "revmob", "hideFullscreen");
  const auto showing = service(failed, "revmob", "showFullscreen");
  ASSERT_FALSE(hidden.empty());
  ASSERT_EQ(showing.size(), 1u);
  EXPECT_EQ(showing[0]["ad"], hidden.back()["ad"]);
  // The advertisement may not come before the outcome; 1 ms is allowed between the two times.
  EXPECT_GT(showing[0]["ms"], ofType(failed, "outcome")[0]["ms"].get<double>() - 1);

  // Played on the same data folder as the failed run, but checked in its own trace, so the
  // advertisement shown before does not count here.
  const auto completed = play(150);
  ASSERT_EQ(ofType(completed, "outcome").size(), 1u);
  EXPECT_EQ(ofType(completed, "outcome")[0]["result"], "COMPLETE");
  EXPECT_TRUE(service(completed, "revmob", "showFullscreen").empty());
}

}  // namespace
