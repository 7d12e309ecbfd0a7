#include "engine/runtime/engine.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <cstdlib>
#include <system_error>

#include "engine/alert/alert.h"
#include "engine/audio/audio.h"
#include "engine/display/display.h"
#include "engine/display/screenshot.h"
#include "engine/input/input.h"
#include "engine/runtime/stop_signal.h"
#include "engine/runtime/window.h"
#include "engine/services/services.h"
#include "engine/storage/files.h"
#include "engine/storage/preference_store.h"
#include "engine/trace/guard.h"

namespace engine {
namespace {
// The headless screen is the default window: 960 by 720 pixels, scale 2.
constexpr int kHeadlessWidth = 960;
constexpr int kHeadlessHeight = 720;
// A temporary file of a whole-file write this old is no write under way.
constexpr std::chrono::seconds kStaleAfter{60};
constexpr Uint32 kSdlSystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS;
// What the store could not write while another program held it is tried
// again this often (ten times a second of game time); each try waits a moment at most.
constexpr int kStoreRetryFrames = 6;

// Engines started in this process (tests run several). SDL counts the starts
// of its subsystems, SDL_image does not: it is stopped with the last engine.
int gEnginesWithSdl = 0;

bool startSdl(std::string* error) {
  // Our own handlers stop a run, headless or not (see stop_signal.h).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  installStopSignals();
  if (SDL_InitSubSystem(kSdlSystems) != 0) {
    *error = std::string("cannot start SDL: ") + SDL_GetError();
    return false;
  }
  if (gEnginesWithSdl++ == 0) IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
  return true;
}

void stopSdl() {
  if (--gEnginesWithSdl == 0) IMG_Quit();
  SDL_QuitSubSystem(kSdlSystems);
  // What SDL started on its own behalf goes once nothing of ours runs.
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}
}  // namespace

Engine::Engine(Options options)
    : options_(std::move(options)),
      timers_(clock_, scopes_),
      transitions_(scopes_),
      frameListeners_(scopes_),
      device_(options_.platform),
      analytics_(trace_),
      scenes_(*this) {
  trace_.setClock([this] { return clock_.nowMs(); });
  physics_.setDiagnostics([this](const std::string& message) { trace_.error(message); });
}

Engine::~Engine() {
  scenes_.leave();
  physics_.stop();
  window_.reset();
  audio_.reset();
  services_.reset();
  alerts_.reset();
  input_.reset();
  display_.reset();
  preferences_.reset();
  if (sdlStarted_) stopSdl();
}

bool Engine::start(std::string* error) {
  if (options_.trace && !trace_.open(options_.trace->string())) {
    *error = "cannot write the trace " + options_.trace->string();
    return false;
  }
  if (!openFolders(error)) return false;
  // SDL reads its hints and the window's class as it starts.
  setSdlHints();
  if (!startSdl(error)) return false;
  sdlStarted_ = true;
  makeParts();
  if (!options_.headless && !openWindow(error)) return false;
  openAudio();
  if (!openPreferences(error)) return false;
  config_.load(folders_.resource("config.json"), trace_);
  addFingerVerbs();
  addServiceVerbs();
  return true;
}

bool Engine::openFolders(std::string* error) {
  folders_.resources = options_.resources.empty() ? defaultResourceFolder("/proc/self/exe") : options_.resources;
  folders_.documents = options_.dataDir.empty() ? defaultDocumentsFolder() : options_.dataDir;
  std::error_code ec;
  std::filesystem::create_directories(folders_.documents, ec);
  if (!std::filesystem::is_directory(folders_.documents, ec)) {
    *error = "cannot use the data folder " + folders_.documents.string();
    return false;
  }
  // What writes cut short by a crash or a kill left behind.
  if (const int stale = files::removeStaleTemporaries(folders_.documents, kStaleAfter); stale > 0) {
    trace_.info("removed " + std::to_string(stale) + " temporary files of interrupted writes");
  }
  if (!std::filesystem::is_directory(folders_.resources, ec)) {
    *error = "no resource folder at " + folders_.resources.string();
    return false;
  }
  trace_.write("folders", {{"resources", folders_.resources.string()}, {"data", folders_.documents.string()}});
  return true;
}

void Engine::setSdlHints() {
  if (options_.headless) {
    // Headless sets its own drivers, so no variable is needed from the caller.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  if (!options_.windowClass.empty()) {
    // SDL reads the class when its video starts; one the player set stands.
    setenv("SDL_VIDEO_X11_WMCLASS", options_.windowClass.c_str(), 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", options_.windowClass.c_str(), 0);
  }
}

void Engine::makeParts() {
  display_ = std::make_unique<Display>(folders_, trace_);
  const PixelSize screen = options_.size.value_or(PixelSize{kHeadlessWidth, kHeadlessHeight});
  display_->setViewport(screen.width, screen.height);
  input_ = std::make_unique<Input>(*display_, clock_, scopes_);
  alerts_ = std::make_unique<Alerts>(*display_, *input_, trace_);
  // A window without a script has a player to ask; scripts and tests answer by commands.
  services_ = std::make_unique<Services>(trace_, *alerts_, *display_, timers_, device_, folders_,
                                         !options_.headless && !options_.script);
}

bool Engine::openWindow(std::string* error) {
#ifdef __EMSCRIPTEN__
  // In a web page the page sizes and places the canvas: nothing to keep.
  const std::filesystem::path placement;
#else
  const std::filesystem::path placement = folders_.document("window.json");
#endif
  window_ = std::make_unique<Window>(*display_, *input_, keys_, trace_, options_.size, placement);
  if (!options_.windowIcon.empty()) window_->setIcon(folders_.resource(options_.windowIcon));
  return window_->open(error);
}

void Engine::openAudio() {
  audio_ = std::make_unique<Audio>(trace_, clock_, folders_);
#ifdef __EMSCRIPTEN__
  audio_->open(Audio::Output::Device);
#else
  // A window's device is opened once its first frame shows (see run()):
  // looking for one takes a tenth of a second on a machine that has none.
  audio_->open(Audio::Output::Silent);
  deviceWanted_ = !options_.headless;
#endif
}

void Engine::addServiceVerbs() {
  for (const auto& [verb, words] : Services::verbs()) {
    script_.addVerb(verb, words, [this, name = verb](const std::vector<std::string>& args) {
      services_->command(name, args);
    });
  }
}

bool Engine::openPreferences(std::string* error) {
  const auto storeFile = folders_.document("preferences.sqlite3");
  std::string storeError;
  StoreProblem problem = StoreProblem::None;
  preferences_ = PreferenceStore::open(storeFile, trace_, &storeError, &problem);
  // A store held by another process is good: say so once, and keep trying
  // until it is free or the run is asked to stop.
  if (problem == StoreProblem::Busy) {
    trace_.error(storeError + "; waiting for it");
    while (problem == StoreProblem::Busy && !stopRequested()) {
      SDL_Delay(100);  // each try already waits the store's busy timeout; this only rules out a spin
      preferences_ = PreferenceStore::open(storeFile, trace_, &storeError, &problem);
    }
    if (preferences_) trace_.info("the preference store is free again");
  }
  if (problem == StoreProblem::Damaged) {
    // A damaged store is kept aside, never destroyed, with its journal, so the
    // new store never picks up a journal of the old one. The game starts
    // afresh beside it.
    std::error_code ec;
    auto aside = storeFile;
    aside += ".damaged";
    for (int n = 2; std::filesystem::exists(aside, ec); ++n) {
      aside = storeFile;
      aside += ".damaged." + std::to_string(n);
    }
    std::filesystem::rename(storeFile, aside, ec);
    if (!ec) {
      for (const char* companion : {"-journal", "-wal", "-shm"}) {
        auto from = storeFile, to = aside;
        from += companion;
        to += companion;
        std::error_code ignored;
        if (std::filesystem::exists(from, ignored)) std::filesystem::rename(from, to, ignored);
      }
      trace_.error("the preference store could not be read (" + storeError + "); kept it as " +
                   aside.filename().string() + " and started a new one");
      preferences_ = PreferenceStore::open(storeFile, trace_, &storeError, &problem);
    }
  }
  if (!preferences_) {
    *error = stopRequested() ? "stopped while waiting for the preference store"
                             : "cannot open the preference store: " + storeError;
    return false;
  }
  return true;
}

void Engine::addFingerVerbs() {
  auto finger = [this](TouchPhase phase) {
    return [this, phase](const std::vector<std::string>& a) { input_->push(phase, std::stof(a[0]), std::stof(a[1])); };
  };
  script_.addVerb("down", 2, finger(TouchPhase::Began), true);
  script_.addVerb("move", 2, finger(TouchPhase::Moved), true);
  script_.addVerb("up", 2, finger(TouchPhase::Ended), true);
  script_.addVerb("tap", 2, [this](const std::vector<std::string>& a) {
    input_->push(TouchPhase::Began, std::stof(a[0]), std::stof(a[1]));
    input_->push(TouchPhase::Ended, std::stof(a[0]), std::stof(a[1]));
  }, true);
  script_.addVerb("screenshot", 1, [this](const std::vector<std::string>& a) {
    std::string error;
    if (!saveScreenshot(a[0], &error)) trace_.error(error);
  });
  // `alert N` presses button N of the alert on top, as a touch on it would.
  script_.addVerb("alert", 1, [this](const std::vector<std::string>& a) {
    const double n = std::stod(a[0]);
    if (n != std::floor(n) || n < 1 || n > 1000) {
      trace_.error("alert " + a[0] + ": a button is a whole number from 1");
      return;
    }
    alerts_->pressTop(static_cast<int>(n));
  }, true);
  // `key ctrl+z` presses keys, as the keyboard of a window does.
  script_.addVerb("key", 1, [this](const std::vector<std::string>& a) {
    KeyPress press;
    if (!KeyPress::parse(a[0], &press)) {
      trace_.error("key " + a[0] + ": a key, after ctrl+ or shift+ if they are held");
      return;
    }
    keys_.push(std::move(press));
  });
  script_.addVerb("quit", 0, [this](const std::vector<std::string>&) { quit(); });
}

bool Engine::loadScript(std::string* error) {
  if (!options_.script) return true;
  return script_.load(*options_.script, error);
}

void Engine::runFrame() {
  advanceFrame();
  draw();
}

void Engine::advanceFrame() {
  // Each step of the frame runs the game's callbacks behind one boundary: a
  // throw is a diagnostic, and the frame goes on with its next step. What the
  // step had left to do waits for the next frame.
  const auto report = [this](const std::string& message) { trace_.error(message); };
  // What the outside services answered since the last frame, before anything else.
  guarded(report, "a service's answer", [this] { services_->deliver(); });
  if (preferences_ && preferences_->waiting() && clock_.frame() % kStoreRetryFrames == 0) {
    preferences_->retryWaiting();
  }
  // The banner and the alerts stay above whatever was added to the stage since.
  services_->keepOnTop();
  alerts_->keepOnTop();
  guarded(report, "a script line", [this] { script_.runDue(clock_.nowMs()); });
  guarded(report, "a touch listener", [this] { input_->dispatch(); });
  guarded(report, "a key listener", [this] { keys_.dispatch(); });
  guarded(report, "a timer", [this] { timers_.fireDue(); });
  guarded(report, "a sound's completion", [this] { audio_->update(); });
  guarded(report, "a transition", [this] { transitions_.advance(kFrameMs); });
  guarded(report, "a per-frame listener", [this] { frameListeners_.run(); });
  guarded(report, "the physics step", [this] { physics_.step(); });
  guarded(report, "the scene change", [this] { scenes_.carryOut(); });
  services_->keepOnTop();
  alerts_->keepOnTop();
  clock_.advance();
}

void Engine::draw() {
  if (window_) window_->draw(physics_);
}

#ifdef __EMSCRIPTEN__
namespace {
// The engine the page runs, for the page's own questions (its tests).
const Engine* gPageEngine = nullptr;

// The browser's calls of the game so far.
double gPageCalls = 0;
}  // namespace

// Frames of game time run so far, and how often the browser called the game
// (the page's tests compare them with the wall clock).
extern "C" EMSCRIPTEN_KEEPALIVE double vimbrel_game_frames() {
  return gPageEngine ? static_cast<double>(gPageEngine->gameFrames()) : 0;
}
extern "C" EMSCRIPTEN_KEEPALIVE double vimbrel_browser_calls() { return gPageCalls; }

// In a web page the browser calls once a display refresh (a loop of our own
// would never give the page back). Game time follows the wall clock: each
// refresh runs the fixed frames it owes, then draws once.
int Engine::run() {
  gPageEngine = this;
  emscripten_set_main_loop_arg(
      [](void* self) {
        auto& engine = *static_cast<Engine*>(self);
        ++gPageCalls;
        if (engine.window_ && !engine.window_->poll(engine.physics_)) {
          emscripten_cancel_main_loop();
          return;
        }
        const int due = engine.pacer_.due(emscripten_get_now());
        for (int i = 0; i < due; ++i) {
          if (engine.quit_ || (engine.options_.frames && engine.clock_.frame() >= *engine.options_.frames)) {
            emscripten_cancel_main_loop();
            return;
          }
          engine.advanceFrame();
        }
        if (due > 0) engine.draw();
      },
      this, 0, true);
  return 0;
}
#else
int Engine::run() {
  const Uint64 frequency = SDL_GetPerformanceFrequency();
  Uint64 deadline = SDL_GetPerformanceCounter();
  while (!quit_) {
    if (stopRequested()) {
      trace_.info("stopped by signal " + std::to_string(stopSignal()));
      return 128 + stopSignal();
    }
    if (options_.frames && clock_.frame() >= *options_.frames) break;
    if (window_ && !window_->poll(physics_)) break;
    runFrame();
    if (deviceWanted_) {
      // The first frame is on the screen; the sounds so far keep their times.
      deviceWanted_ = false;
      audio_->bringUp(Audio::Output::Device);
      deadline = SDL_GetPerformanceCounter();
    }
    if (window_) {
      // Paced to 60 frames a second of wall time; game time stays the frame count.
      deadline += frequency / 60;
      const Uint64 now = SDL_GetPerformanceCounter();
      if (now < deadline) {
        SDL_Delay(static_cast<Uint32>((deadline - now) * 1000 / frequency));
      } else if (now - deadline > frequency / 4) {
        deadline = now;  // far behind (a debugger, a slow machine): do not race to catch up
      }
    }
  }
  int status = 0;
  if (options_.screenshot) {
    std::string error;
    if (!saveScreenshot(*options_.screenshot, &error)) {
      trace_.error(error);
      status = 1;
    }
  }
  return status;
}
#endif

bool Engine::saveScreenshot(const std::filesystem::path& file, std::string* error) {
  services_->keepOnTop();
  alerts_->keepOnTop();
  return engine::saveScreenshot(*display_, file, error);
}

}  // namespace engine
