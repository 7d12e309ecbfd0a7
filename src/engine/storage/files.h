// Whole-file reading and writing. Writes are atomic: the data goes to a
// temporary file in the same folder, is flushed to disk and then renamed over
// the old file, so a failure or a crash at any point leaves the old file whole.
// Every error is one message naming the file and the cause.
// Depends on: nlohmann-json, POSIX file calls (in the .cpp).
#pragma once

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace engine::files {

/// The whole file as raw bytes; nothing, with `error` set, when it cannot be read.
std::optional<std::string> readAll(const std::filesystem::path& file, std::string* error);

/// Replaces `file` with exactly `data`, creating missing folders on the way.
/// False, with `error` set, on any failure; the old file is then untouched.
bool writeAtomic(const std::filesystem::path& file, std::string_view data, std::string* error);

/// Copies the raw bytes of `from` over `to`; an existing `to` is replaced only
/// by a complete copy.
bool copyFile(const std::filesystem::path& from, const std::filesystem::path& to,
              std::string* error);

/// Removes the temporary files that writeAtomic leaves behind when the
/// process is killed mid-write, if they are older than `olderThan` (a younger
/// one may belong to a write of another process under way). Returns how many
/// were removed.
int removeStaleTemporaries(const std::filesystem::path& folder, std::chrono::seconds olderThan);

/// Reads and parses a JSON file; the error names the file and, for bad JSON,
/// where the parse failed.
std::optional<nlohmann::json> readJson(const std::filesystem::path& file, std::string* error);

/// Writes `value` as indented JSON text, atomically.
bool writeJson(const std::filesystem::path& file, const nlohmann::json& value, std::string* error);

}  // namespace engine::files
