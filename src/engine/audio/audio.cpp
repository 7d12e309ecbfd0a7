// Audio over SDL_mixer. Our channel n is the mixer's channel n; the mixer's
// channel 0 is allocated but never used, so the numbers read the same on
// both sides.
//
// Why every file is decoded whole, "streamed" or not: SDL_mixer streams only
// through its single music stream, which plays on no numbered channel and
// has no channel volume, so it could not carry the music channel's maximum
// volume. Numbered channels play only decoded chunks. A decoded chunk is
// kept for the rest of the run (keyed by file), so a cue that sounds often
// (a man hit, a bouncer) is read from disk once; the set of files is small.
//
// Why a headless run opens no mixer: nobody listens, and SDL's dummy device
// still runs a thread that the mixer joins at exit, mid-sleep (some 50 ms a
// process, and the level tool starts many). Its sounds keep their timing all
// the same: every end is computed from the decoded length, and the sounds'
// index (sounds/index.json, written by vimbrel-sound-index and checked
// against the real decoding by a test) gives that length without decoding.
// A file the index does not know, or whose bytes differ from what it
// recorded, is decoded through a silent mixer opened for it, as before.
//
// Why the mixer's channel-finished callback is not used: it runs on SDL's
// audio thread and at the pace of the device, so game code called from it
// would race the game thread and make runs differ between a window, headless
// and a test. Ends are computed from the decoded length in game time instead.
#include "engine/audio/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#ifdef __EMSCRIPTEN__
// From the page's library (web/library.js): it keeps in the page the
// runtime's helpers that SDL's web audio calls by name (the audio context's
// resume on the first touch, as browsers ask).
extern "C" void vimbrel_keep_audio_helpers();
#endif

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/storage/files.h"
#include "engine/storage/folders.h"
#include "engine/storage/json_text.h"
#include "engine/time/clock.h"
#include "engine/trace/guard.h"
#include "engine/trace/trace.h"

namespace engine {

namespace {

// The mixer format is fixed and SDL converts to whatever the device wants,
// so a sound's decoded length, and with it every completion time, is the same
// on every device and under the dummy driver.
constexpr int kMixFrequency = 44100;
constexpr Uint16 kMixFormat = AUDIO_S16SYS;
constexpr int kMixChannels = 2;
constexpr int kMixChunkSize = 1024;
constexpr double kMixBytesPerMs = kMixFrequency * kMixChannels * (SDL_AUDIO_BITSIZE(kMixFormat) / 8) / 1000.0;
constexpr const char* kSoundIndex = "sounds/index.json";
constexpr double kForever = std::numeric_limits<double>::infinity();
// Game time is a frame count times 1000/60 in floating point; an end that
// falls on a frame must not slip a frame for a rounding error.
constexpr double kTimeSlackMs = 1e-6;

// SDL's audio subsystem and the mixer are process-wide, so only one Audio may
// own them at a time.
bool gMixerTaken = false;

struct ChunkDeleter {
  void operator()(Mix_Chunk* chunk) const { Mix_FreeChunk(chunk); }
};
using ChunkPtr = std::unique_ptr<Mix_Chunk, ChunkDeleter>;

float clampVolume(float volume) {
  // NaN compares false and is read as silence.
  if (!(volume > 0.0f)) return 0.0f;
  return std::min(volume, 1.0f);
}

bool validChannel(int channel) {
  return channel >= 1 && channel <= Audio::kChannelCount;
}

}  // namespace

std::string soundFingerprint(std::string_view bytes) {
  // FNV-1a, 64 bits: enough to tell a changed file from the one indexed.
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

namespace {

// One entry of the sounds' index: the file as it was indexed, and its length
// in the mixer's format.
struct IndexedSound {
  std::uintmax_t size = 0;
  std::string fingerprint;
  std::uint32_t decodedBytes = 0;
};

std::unordered_map<std::string, IndexedSound> readSoundIndex(const Folders& folders, Trace& trace) {
  std::unordered_map<std::string, IndexedSound> index;
  const std::filesystem::path file = folders.resource(kSoundIndex);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return index;
  std::string why;
  const auto json = files::readJson(file, &why);
  if (!json || !json->is_object()) {
    trace.error(std::string(kSoundIndex) + " cannot be used (" +
                (json ? std::string("it is not an object") : why) + "); sounds are decoded instead");
    return index;
  }
  for (const auto& [name, entry] : json->items()) {
    const auto size = entry.is_object() ? entry.find("size") : json->end();
    if (!entry.is_object() || size == entry.end() || !size->is_number_unsigned() ||
        !entry.contains("fingerprint") || !entry["fingerprint"].is_string() ||
        !entry.contains("decodedBytes") || !entry["decodedBytes"].is_number_unsigned() ||
        entry["decodedBytes"].get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
      trace.error(std::string(kSoundIndex) + " has a bad entry for " + name + "; that sound is decoded instead");
      continue;
    }
    index[name] = IndexedSound{size->get<std::uintmax_t>(), entry["fingerprint"].get<std::string>(),
                               entry["decodedBytes"].get<std::uint32_t>()};
  }
  return index;
}

// Brings up SDL audio with the given driver (null: SDL's own choice) and
// opens the mixer on its default device. On failure everything is undone and
// the reason is returned.
std::optional<std::string> openMixer(const char* driver) {
  if (driver != nullptr) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
  const int initResult = SDL_InitSubSystem(SDL_INIT_AUDIO);
  // The hint is read only while the subsystem starts; leaving it set would
  // force the driver on a later open of a window.
  if (driver != nullptr) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  if (initResult != 0) return std::string(SDL_GetError());
  if (Mix_OpenAudioDevice(kMixFrequency, kMixFormat, kMixChannels, kMixChunkSize, nullptr, 0) !=
      0) {
    std::string why = Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return why;
  }
  return std::nullopt;
}

}  // namespace

struct Audio::State {
  State(Trace& t, const Clock& c, const Folders& f) : trace(t), clock(c), folders(f) {
    maxVolume.fill(1.0f);
  }

  // A sound on a channel, as game time sees it.
  struct Playing {
    std::uint64_t order = 0;
    double endMs = 0.0;
    bool cutByLimit = false;
    std::function<void()> onComplete;
  };
  // A completion waiting for update().
  struct Due {
    double atMs = 0.0;
    std::uint64_t order = 0;
    int channel = 0;
    bool traceEnd = false;
    std::function<void()> onComplete;
  };
  // A file that can be played: its decoded samples (none while the mixer is
  // not up: a silent run only needs the length) and their length in bytes.
  struct Sound {
    ChunkPtr chunk;
    std::uint32_t bytes = 0;
  };

  Trace& trace;
  const Clock& clock;
  const Folders& folders;
  // Plays are taken (open) and, unless the output is silent, mixed (mixer);
  // a silent output's mixer may be the dummy one, brought up for a file.
  bool open = false;
  bool mixer = false;
  bool dummyMixer = false;
  double bytesPerMs = kMixBytesPerMs;
  float masterVolume = 1.0f;
  std::array<float, kChannelCount + 1> maxVolume{};
  std::array<std::optional<Playing>, kChannelCount + 1> channels{};
  // Completions of sounds that ended outside their time: replaced, or never
  // started because their file could not be played.
  std::vector<Due> deferred;
  std::unordered_map<std::string, Sound> sounds;
  std::unordered_set<std::string> failedFiles;
  std::unordered_map<std::string, IndexedSound> index;
  std::uint64_t nextOrder = 0;

  int mixVolume(int channel) const {
    return static_cast<int>(std::lround(128.0 * maxVolume[channel] * masterVolume));
  }
  void applyVolume(int channel) const {
    if (mixer) Mix_Volume(channel, mixVolume(channel));
  }

  // Brings the mixer up on the driver (null: the system's), sets it up for
  // the channels, and reads back the format it runs at.
  std::optional<std::string> startMixer(const char* driver) {
    if (auto why = openMixer(driver)) return why;
    dummyMixer = driver != nullptr && std::string_view(driver) == "dummy";
    // MP3 support may be built in or missing; a file it cannot decode gets
    // its own diagnostic when it is played, so the result is only noted.
    if ((Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3) == 0) {
      trace.info(std::string("mp3 decoding is not available: ") + Mix_GetError());
    }
    Mix_AllocateChannels(kChannelCount + 1);
    int frequency = 0;
    Uint16 format = 0;
    int channelCount = 0;
    Mix_QuerySpec(&frequency, &format, &channelCount);
    bytesPerMs = frequency * channelCount * (SDL_AUDIO_BITSIZE(format) / 8) / 1000.0;
    assert(bytesPerMs > 0.0);
    mixer = true;
    for (int channel = 1; channel <= kChannelCount; ++channel) applyVolume(channel);
    return std::nullopt;
  }

  // The length a silent run takes from the index, when the file on disk is
  // the one indexed.
  std::optional<std::uint32_t> indexedBytes(const std::string& file,
                                            const std::filesystem::path& path) const {
    const auto entry = index.find(file);
    if (entry == index.end()) return std::nullopt;
    std::error_code ec;
    if (std::filesystem::file_size(path, ec) != entry->second.size || ec) return std::nullopt;
    std::string why;
    const auto bytes = files::readAll(path, &why);
    if (!bytes || soundFingerprint(*bytes) != entry->second.fingerprint) return std::nullopt;
    return entry->second.decodedBytes;
  }

  // The playable sound of a file, or null after one diagnostic per file.
  const Sound* soundFor(const std::string& file) {
    if (auto it = sounds.find(file); it != sounds.end()) {
      // Known by its length while silent; a mixer brought up since decodes it.
      if (it->second.chunk || !mixer) return &it->second;
      sounds.erase(it);
    }
    if (failedFiles.count(file) != 0) return nullptr;
    std::string why;
    Sound sound;
    const std::filesystem::path path = folders.resource(file);
    std::error_code ec;
    if (!open) {
      why = "audio is not open";
    } else if (!std::filesystem::is_regular_file(path, ec)) {
      why = "file not found";
    } else if (const auto bytes = mixer ? std::nullopt : indexedBytes(file, path)) {
      sound.bytes = *bytes;
    } else if (const auto noMixer = mixer ? std::nullopt : startMixer("dummy")) {
      why = "cannot decode it without a mixer: " + *noMixer;
    } else {
      // The file is opened and closed here, not by the mixer: on a file too
      // short for its format check the mixer returns without closing what
      // it was handed.
      SDL_RWops* source = SDL_RWFromFile(path.string().c_str(), "rb");
      sound.chunk.reset(source ? Mix_LoadWAV_RW(source, 0) : nullptr);
      if (sound.chunk) {
        sound.bytes = sound.chunk->alen;
      } else {
        why = std::string("cannot decode it: ") + Mix_GetError();
      }
      if (source) SDL_RWclose(source);
    }
    if (!why.empty()) {
      failedFiles.insert(file);
      trace.error("sound " + file + " cannot be played (" + why + "); it is skipped");
      return nullptr;
    }
    return &sounds.emplace(file, std::move(sound)).first->second;
  }

  // A completion that fires at the next update(), never from inside play().
  void defer(int channel, bool traceEnd, std::function<void()> onComplete) {
    deferred.push_back(Due{clock.nowMs(), nextOrder++, channel, traceEnd, std::move(onComplete)});
  }
};

Audio::Audio(Trace& trace, const Clock& clock, const Folders& folders)
    : state_(std::make_unique<State>(trace, clock, folders)) {}

Audio::~Audio() {
  close();
}

bool Audio::open(Output output) {
  State& s = *state_;
  if (s.open) return true;
#ifdef __EMSCRIPTEN__
  vimbrel_keep_audio_helpers();
#endif
  if (gMixerTaken) {
    s.trace.error("audio is already open elsewhere in this run; a second audio output is refused");
    return false;
  }
  if (output == Output::Device) {
    if (const auto why = s.startMixer(nullptr)) {
      // Nobody hears a dummy device either: run as a headless run does.
      s.trace.error("no audio device (" + *why + "); running silent");
      output = Output::Silent;
    }
  }
  if (output == Output::Silent) {
    s.index = readSoundIndex(s.folders, s.trace);
  } else if (output == Output::Dummy) {
    if (const auto why = s.startMixer("dummy")) {
      s.trace.error("audio cannot be opened even silently (" + *why + "); sounds are skipped");
      return false;
    }
  }
  gMixerTaken = true;
  s.open = true;
  // A file that failed while audio was closed may well play now.
  s.failedFiles.clear();
  return true;
}

bool Audio::bringUp(Output output) {
  State& s = *state_;
  if (!s.open) return open(output);
  if (output == Output::Silent || (s.mixer && !(s.dummyMixer && output == Output::Device))) return true;
  const char* driver = output == Output::Dummy ? "dummy" : nullptr;
  const bool hadDummy = s.mixer;
  if (hadDummy) {
    // The dummy mixer a silent run brought up for a file gives way to the
    // device; the decoded sounds stay, in the same fixed format.
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s.mixer = false;
  }
  if (const auto why = s.startMixer(driver)) {
    s.trace.error("no audio device (" + *why + "); running silent");
    // Decoded sounds need a mixer to be played: the dummy one comes back.
    if (hadDummy && s.startMixer("dummy")) s.sounds.clear();
    return false;
  }
  return true;
}

void Audio::close() {
  State& s = *state_;
  if (!s.open) return;
  // The mixer may still be reading a chunk: halt every channel first.
  if (s.mixer) Mix_HaltChannel(-1);
  s.sounds.clear();
  if (s.mixer) {
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s.mixer = false;
    s.dummyMixer = false;
  }
  s.index.clear();
  for (auto& channel : s.channels) channel.reset();
  s.deferred.clear();
  s.open = false;
  gMixerTaken = false;
}

bool Audio::writeSoundIndex(const Folders& folders, Trace& trace, std::string* error) {
  const Clock clock;
  Audio audio(trace, clock, folders);
  if (!audio.open(Output::Dummy)) {
    *error = "audio cannot be opened to decode the sounds";
    return false;
  }
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folders.resource("sounds"), ec)) {
    const std::string extension = entry.path().extension().string();
    if (entry.is_regular_file() && (extension == ".wav" || extension == ".mp3" || extension == ".ogg")) {
      names.push_back("sounds/" + entry.path().filename().string());
    }
  }
  if (ec) {
    *error = "cannot list " + folders.resource("sounds").string() + ": " + ec.message();
    return false;
  }
  std::sort(names.begin(), names.end());
  nlohmann::json index = nlohmann::json::object();
  for (const std::string& name : names) {
    const State::Sound* sound = audio.state_->soundFor(name);
    const auto bytes = files::readAll(folders.resource(name), error);
    if (sound == nullptr || !bytes) {
      if (sound == nullptr) *error = "cannot decode " + name;
      return false;
    }
    index[name] = {{"size", bytes->size()}, {"fingerprint", soundFingerprint(*bytes)},
                   {"decodedBytes", sound->bytes}};
  }
  return files::writeJson(folders.resource(kSoundIndex), index, error);
}

std::optional<double> Audio::lengthMs(std::string_view file) {
  const State::Sound* sound = state_->soundFor(std::string(file));
  if (sound == nullptr) return std::nullopt;
  return sound->bytes / state_->bytesPerMs;
}

bool Audio::isOpen() const {
  return state_->open;
}

void Audio::play(int channel, std::string_view fileView, PlayOptions options) {
  State& s = *state_;
  const std::string file(fileView);
  if (!validChannel(channel)) {
    s.trace.error("sound " + file + " asked for channel " + std::to_string(channel) +
                  ", which does not exist (1 to " + std::to_string(kChannelCount) +
                  "); it is skipped");
    s.defer(channel, false, std::move(options.onComplete));
    return;
  }
  const bool badOptions = options.loops < -1 || (options.limitMs && !(*options.limitMs >= 0.0));
  if (badOptions) {
    const std::string limit = options.limitMs ? std::to_string(*options.limitMs) : "none";
    s.trace.error("sound " + file + " has bad play options (loops " +
                  std::to_string(options.loops) + ", limit " + limit + " ms); it is skipped");
    s.defer(channel, false, std::move(options.onComplete));
    return;
  }
  const State::Sound* sound = s.soundFor(file);
  if (sound == nullptr) {
    // The completion still fires, at once: a caller that counts its sounds
    // until they end (the man-hit cue) must not count one that never starts.
    // What plays on the channel goes on, as the mixer leaves it alone too.
    s.defer(channel, false, std::move(options.onComplete));
    return;
  }

  // A busy channel is taken over, as Mix_PlayChannel does: the mixer halts
  // the old sound and reports its channel finished, so its completion fires
  // too (at the next update, so game code never runs inside play()).
  if (auto& old = s.channels[channel]) {
    s.trace.write("sound", {{"op", "end"}, {"channel", channel}, {"replaced", true}});
    s.defer(channel, false, std::move(old->onComplete));
    old.reset();
  }

  s.applyVolume(channel);
  if (sound->chunk && Mix_PlayChannel(channel, sound->chunk.get(), options.loops) < 0) {
    s.trace.error("sound " + file + " cannot be played on channel " + std::to_string(channel) +
                  " (" + Mix_GetError() + "); it is skipped");
    s.defer(channel, false, std::move(options.onComplete));
    return;
  }

  const double now = s.clock.nowMs();
  const double lengthMs = sound->bytes / s.bytesPerMs;
  const double naturalMs = options.loops < 0 ? kForever : lengthMs * (options.loops + 1);
  const double playMs = options.limitMs ? std::min(naturalMs, *options.limitMs) : naturalMs;
  s.channels[channel] = State::Playing{s.nextOrder++, now + playMs, playMs < naturalMs,
                                       std::move(options.onComplete)};

  nlohmann::json event = {
      {"op", "play"}, {"channel", channel}, {"file", file}, {"loops", options.loops}};
  if (options.limitMs) event["limitMs"] = *options.limitMs;
  s.trace.write("sound", std::move(event));
}

void Audio::update() {
  State& s = *state_;
  const double now = s.clock.nowMs();
  // Collect everything that is due before calling anyone: a completion may
  // play again, even on its own channel.
  std::vector<State::Due> due = std::move(s.deferred);
  s.deferred.clear();
  for (int channel = 1; channel <= kChannelCount; ++channel) {
    auto& playing = s.channels[channel];
    if (!playing || playing->endMs > now + kTimeSlackMs) continue;
    // At its natural end the mixer stops by itself; only a limit needs a halt.
    if (playing->cutByLimit && s.mixer) Mix_HaltChannel(channel);
    due.push_back(
        State::Due{playing->endMs, playing->order, channel, true, std::move(playing->onComplete)});
    playing.reset();
  }
  std::sort(due.begin(), due.end(), [](const State::Due& a, const State::Due& b) {
    return a.atMs != b.atMs ? a.atMs < b.atMs : a.order < b.order;
  });
  callEach(due, [&s](State::Due& item) {
    if (item.traceEnd) s.trace.write("sound", {{"op", "end"}, {"channel", item.channel}});
    if (item.onComplete) item.onComplete();
  });
}

bool Audio::isPlaying(int channel) const {
  if (!validChannel(channel)) return false;
  const auto& playing = state_->channels[channel];
  return playing && playing->endMs > state_->clock.nowMs() + kTimeSlackMs;
}

void Audio::setMaxVolume(int channel, float volume) {
  State& s = *state_;
  if (!validChannel(channel)) {
    s.trace.error("maximum volume asked for channel " + std::to_string(channel) +
                  ", which does not exist");
    return;
  }
  s.maxVolume[channel] = clampVolume(volume);
  s.applyVolume(channel);
  s.trace.write("sound",
                {{"op", "maxVolume"}, {"channel", channel}, {"volume", s.maxVolume[channel]}});
}

float Audio::maxVolume(int channel) const {
  return validChannel(channel) ? state_->maxVolume[channel] : 0.0f;
}

void Audio::setMasterVolume(float volume) {
  State& s = *state_;
  s.masterVolume = clampVolume(volume);
  for (int channel = 1; channel <= kChannelCount; ++channel) s.applyVolume(channel);
  s.trace.write("sound", {{"op", "masterVolume"}, {"volume", s.masterVolume}});
}

float Audio::masterVolume() const {
  return state_->masterVolume;
}

int Audio::mixerVolume(int channel) const {
  if (!validChannel(channel)) return 0;
  // Read back from the mixer when it is open, so a test sees what is heard.
  return state_->mixer ? Mix_Volume(channel, -1) : state_->mixVolume(channel);
}

bool Audio::mixerSounding(int channel) const {
  return validChannel(channel) && state_->mixer && Mix_Playing(channel) != 0;
}

}  // namespace engine
