// The engine: owns every subsystem of a run and advances it frame by frame.
// Within a frame, in this order: the outside services' answers, a retry of
// what waits for the store, input (and script events), timers, audio
// completions, transitions, per-frame listeners, the physics step, a
// requested scene change, drawing.
// Depends on: the engine modules it holds by value; those it holds by pointer
// (the display, input, alerts, services, audio, the store) are named only,
// so a file that uses one includes its header. SDL only in the .cpp.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/device/device.h"
#include "engine/input/keys.h"
#include "engine/physics/physics.h"
#include "engine/runtime/options.h"
#include "engine/runtime/scene_manager.h"
#include "engine/runtime/script.h"
#include "engine/services/analytics.h"
#include "engine/services/config.h"
#include "engine/storage/folders.h"
#include "engine/time/clock.h"
#include "engine/time/frame_listeners.h"
#include "engine/time/frame_pacer.h"
#include "engine/time/scopes.h"
#include "engine/time/timers.h"
#include "engine/time/transitions.h"
#include "engine/trace/trace.h"

namespace engine {

class Alerts;
class Audio;
class Display;
class Input;
class PreferenceStore;
class Services;
class Window;

class Engine final {
 public:
  explicit Engine(Options options);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  /// Starts SDL, the window (or the headless screen), audio, the store and
  /// the trace. False, with a message, when the run cannot go on.
  bool start(std::string* error);

  const Options& options() const { return options_; }
  Trace& trace() { return trace_; }
  Clock& clock() { return clock_; }
  Scopes& scopes() { return scopes_; }
  Timers& timers() { return timers_; }
  Transitions& transitions() { return transitions_; }
  FrameListeners& frameListeners() { return frameListeners_; }
  Display& display() { return *display_; }
  Input& input() { return *input_; }
  Keys& keys() { return keys_; }
  Alerts& alerts() { return *alerts_; }
  SceneManager& scenes() { return scenes_; }
  Audio& audio() { return *audio_; }
  Physics& physics() { return physics_; }
  PreferenceStore& preferences() { return *preferences_; }
  const Folders& folders() const { return folders_; }
  Device& device() { return device_; }
  Analytics& analytics() { return analytics_; }
  Config& config() { return config_; }
  Script& script() { return script_; }
  /// The outside services (sandboxes in this build); their answers come at the start of a frame.
  Services& services() { return *services_; }

  /// Reads the --script file once the game has added its verbs.
  bool loadScript(std::string* error);
  /// One frame of the game.
  void runFrame();
  /// Frames until a quit or the --frames count; then the --screenshot.
  /// Returns the exit status.
  int run();
  void quit() { quit_ = true; }
  /// Frames of game time run so far.
  std::int64_t gameFrames() const { return clock_.frame(); }
  bool quitting() const { return quit_; }

  /// Saves what the screen shows now as PNG (always the software renderer).
  bool saveScreenshot(const std::filesystem::path& file, std::string* error);

 private:
  /// The resource and data folders, the data folder cleared of interrupted
  /// writes. False, with a message, when either cannot be used.
  bool openFolders(std::string* error);
  /// Headless drivers, and the window's class.
  void setSdlHints();
  /// The display (at the headless screen's size until a window gives its
  /// own), input, alerts and the outside services.
  void makeParts();
  /// The window, where it was left, with its icon.
  bool openWindow(std::string* error);
  /// Audio, silent until a window's first frame shows.
  void openAudio();
  /// The script verbs that answer the outside services' sandboxes.
  void addServiceVerbs();
  /// Opens the store, waiting while another process holds it and keeping a
  /// damaged one aside.
  bool openPreferences(std::string* error);
  void addFingerVerbs();
  void pollWindow();
  /// A frame but its drawing: input, timers, transitions, listeners,
  /// physics, the scene change; then game time moves on.
  void advanceFrame();
  void draw();

  Options options_;
  Trace trace_;
  Clock clock_;
  Scopes scopes_;
  Timers timers_;
  Transitions transitions_;
  FrameListeners frameListeners_;
  Keys keys_{scopes_};
  Folders folders_;
  Device device_;
  Analytics analytics_;
  Config config_;
  Physics physics_;
  Script script_;
  std::unique_ptr<Display> display_;
  std::unique_ptr<Input> input_;
  std::unique_ptr<Alerts> alerts_;
  std::unique_ptr<Services> services_;
  std::unique_ptr<Audio> audio_;
  std::unique_ptr<PreferenceStore> preferences_;
  std::unique_ptr<Window> window_;
  SceneManager scenes_;
  bool sdlStarted_ = false;
  bool quit_ = false;
  // A window opens its audio device after its first frame.
  bool deviceWanted_ = false;
  // Where the display calls each frame (a web page): the frames each refresh owes.
  FramePacer pacer_;
};

}  // namespace engine
