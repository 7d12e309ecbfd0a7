// What the audio tests share: tones of exact lengths written as WAV files, and
// an audio layer on SDL's dummy driver driven by game time.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/audio.h"
#include "engine/storage/folders.h"
#include "engine/time/clock.h"
#include "engine/trace/trace.h"

namespace testing_support {

inline constexpr int kToneRate = 44100;

inline void putLittleEndian(std::ofstream& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

/// A mono 16-bit PCM WAV of a 440 Hz tone at the mixer's rate, so the decoded
/// length is exactly `ms` (the mixer knows a WAV by its contents, whatever
/// the file is called).
inline void writeTone(const std::filesystem::path& path, int ms) {
  const std::uint32_t samples = static_cast<std::uint32_t>(kToneRate / 1000 * ms);
  const std::uint32_t dataBytes = samples * 2;
  std::ofstream out(path, std::ios::binary);
  out.write("RIFF", 4);
  putLittleEndian(out, 36 + dataBytes, 4);
  out.write("WAVEfmt ", 8);
  putLittleEndian(out, 16, 4);             // fmt chunk size
  putLittleEndian(out, 1, 2);              // PCM
  putLittleEndian(out, 1, 2);              // mono
  putLittleEndian(out, kToneRate, 4);      // sample rate
  putLittleEndian(out, kToneRate * 2, 4);  // byte rate
  putLittleEndian(out, 2, 2);              // block align
  putLittleEndian(out, 16, 2);             // bits per sample
  out.write("data", 4);
  putLittleEndian(out, dataBytes, 4);
  for (std::uint32_t i = 0; i < samples; ++i) {
    const double value = 8000.0 * std::sin(2.0 * 3.14159265358979 * 440.0 * i / kToneRate);
    putLittleEndian(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(value)), 2);
  }
}

/// An open audio layer over a resource folder of its own with a "sounds" folder.
class AudioFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    folders.resources = std::filesystem::temp_directory_path() / ("vimbrel-audio-" + std::to_string(random()));
    std::filesystem::create_directories(folders.resources / "sounds");
    trace.keepInMemory(true);
    trace.setClock([this] { return clock.nowMs(); });
  }
  void TearDown() override {
    audio.close();
    std::error_code ignored;
    std::filesystem::remove_all(folders.resources, ignored);
  }

  void runFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
      clock.advance();
      audio.update();
    }
  }
  std::vector<nlohmann::json> soundEvents(const std::string& op) const {
    std::vector<nlohmann::json> out;
    for (const auto& event : trace.eventsOfType("sound")) {
      if (event.value("op", "") == op) out.push_back(event);
    }
    return out;
  }

  engine::Trace trace;
  engine::Clock clock;
  engine::Folders folders;
  engine::Audio audio{trace, clock, folders};
};

}  // namespace testing_support
