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

/// The most readAll reads unless told otherwise: far above any file of the
/// game, and what the JSON reader takes.
inline constexpr std::size_t kMostBytesRead = 16 * 1024 * 1024;

/// The whole file as raw bytes; nothing, with `error` set, when it cannot be
/// read. Only a regular file is read (a pipe or a device could block or never
/// end), and only one of at most `maxBytes`: the size is checked before
/// reading, and reading stops past the limit should the file grow meanwhile.
std::optional<std::string> readAll(const std::filesystem::path& file, std::string* error,
                                   std::size_t maxBytes = kMostBytesRead);
/// True when `file` is a regular file (after links); otherwise false, with
/// what it is in `why` ("not found", "a pipe", ...).
bool isRegularFile(const std::filesystem::path& file, std::string* why);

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
