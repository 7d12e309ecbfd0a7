#include "engine/storage/files.h"

#include "engine/storage/browser_storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <vector>

#include "engine/storage/json_text.h"

namespace engine::files {
namespace {

std::string quoted(const std::filesystem::path& file) {
  return "\"" + file.string() + "\"";
}

std::string systemError(int code) {
  return std::strerror(code);
}

bool fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

// Closes a descriptor on every way out.
class FileDescriptor final {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }
  /// Closes now, reporting the result: on some file systems a write error
  /// shows only at close.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_ = -1;
};

// The temporary file of an atomic write; removed unless the write got as far
// as renaming it over the target.
class TemporaryFile final {
 public:
  explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
  ~TemporaryFile() {
    if (!kept_) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  void keep() { kept_ = true; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool kept_ = false;
};

bool writeFully(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Makes the rename itself durable. The data is already safe in the new file,
// so a folder that cannot be synced is not a failure of the write.
void syncFolder(const std::filesystem::path& folder) {
  const FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
}

// What a file that is not a regular one is, for a message.
std::string kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "of an unknown kind";
}

// nlohmann's messages begin with an identifier ("[json.exception.parse_error.101] ")
// that tells a reader nothing.
std::string withoutExceptionId(const char* what) {
  const std::string message = what;
  const auto end = message.find("] ");
  return message.rfind("[json.exception.", 0) == 0 && end != std::string::npos
             ? message.substr(end + 2)
             : message;
}

}  // namespace

std::optional<std::string> readAll(const std::filesystem::path& file, std::string* error,
                                   std::size_t maxBytes) {
  const std::string cannot = "cannot read " + quoted(file) + ": ";
  // Not blocking: opening a pipe that no program writes would wait for ever.
  const FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) {
    fail(error, cannot + systemError(errno));
    return std::nullopt;
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) {
    fail(error, cannot + systemError(errno));
    return std::nullopt;
  }
  if (!S_ISREG(info.st_mode)) {
    fail(error, cannot + "it is " + kindOf(info.st_mode) + ", not a regular file");
    return std::nullopt;
  }
  const auto tooLong = [&] {
    fail(error, cannot + "it is more than " + std::to_string(maxBytes) + " bytes long, the most read");
    return std::nullopt;
  };
  if (info.st_size < 0 || static_cast<std::uintmax_t>(info.st_size) > maxBytes) return tooLong();
  std::string data;
  data.reserve(static_cast<std::size_t>(info.st_size));
  std::vector<char> chunk(64 * 1024);
  for (;;) {
    // One byte past the limit is enough to know the file grew beyond it.
    const std::size_t room = maxBytes - data.size() + 1;
    const ssize_t got = ::read(fd.get(), chunk.data(), std::min(chunk.size(), room));
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      fail(error, cannot + systemError(errno));
      return std::nullopt;
    }
    data.append(chunk.data(), static_cast<std::size_t>(got));
    if (data.size() > maxBytes) return tooLong();
  }
  return data;
}

bool isRegularFile(const std::filesystem::path& file, std::string* why) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) {
    if (why) *why = errno == ENOENT ? "not found" : systemError(errno);
    return false;
  }
  if (S_ISREG(info.st_mode)) return true;
  if (why) *why = kindOf(info.st_mode) + ", not a regular file";
  return false;
}

bool writeAtomic(const std::filesystem::path& file, std::string_view data, std::string* error) {
  const std::string cannot = "cannot write " + quoted(file) + ": ";
  if (!file.has_filename()) return fail(error, cannot + "the path names no file");

  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return fail(error, cannot + "cannot create its folder: " + ec.message());

  // Hidden and unique, in the same folder so that the rename stays on one
  // file system and is atomic.
  std::string pattern = (folder / ("." + file.filename().string() + ".tmp-XXXXXX")).string();
  FileDescriptor fd(::mkstemp(pattern.data()));
  if (fd.get() < 0) {
    return fail(error, cannot + "cannot create a temporary file in " + quoted(folder) + ": " +
                           systemError(errno));
  }
  TemporaryFile temporary(pattern);

  // mkstemp makes the file private to its owner; a replaced file keeps the
  // permissions it had.
  struct stat old {};
  const mode_t mode = ::stat(file.c_str(), &old) == 0 && S_ISREG(old.st_mode)
                          ? static_cast<mode_t>(old.st_mode & 07777)
                          : static_cast<mode_t>(0644);
  ::fchmod(fd.get(), mode);

  if (!writeFully(fd.get(), data)) return fail(error, cannot + systemError(errno));
  if (::fsync(fd.get()) != 0) return fail(error, cannot + "flushing: " + systemError(errno));
  if (!fd.close()) return fail(error, cannot + "closing: " + systemError(errno));
  if (::rename(temporary.path().c_str(), file.c_str()) != 0) {
    return fail(error, cannot + "cannot replace it: " + systemError(errno));
  }
  temporary.keep();
  syncFolder(folder);
  keepWritesInBrowser();
  return true;
}

int removeStaleTemporaries(const std::filesystem::path& folder, std::chrono::seconds olderThan) {
  // The names writeAtomic gives: "." + the file's name + ".tmp-" + six characters.
  constexpr std::string_view kMark = ".tmp-";
  constexpr std::size_t kTail = kMark.size() + 6;
  int removed = 0;
  std::error_code ec;
  const auto now = std::filesystem::file_time_type::clock::now();
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() <= kTail + 1 || name[0] != '.' ||
        name.compare(name.size() - kTail, kMark.size(), kMark) != 0) {
      continue;
    }
    std::error_code fileEc;
    if (!it->is_regular_file(fileEc)) continue;
    const auto written = it->last_write_time(fileEc);
    if (fileEc || now - written < olderThan) continue;
    if (std::filesystem::remove(it->path(), fileEc)) ++removed;
  }
  return removed;
}

bool copyFile(const std::filesystem::path& from, const std::filesystem::path& to,
              std::string* error) {
  const std::optional<std::string> data = readAll(from, error);
  return data && writeAtomic(to, *data, error);
}

std::optional<nlohmann::json> readJson(const std::filesystem::path& file, std::string* error) {
  const std::optional<std::string> text = readAll(file, error);
  if (!text) return std::nullopt;
  if (text->empty()) {
    fail(error, quoted(file) + " is empty, not JSON");
    return std::nullopt;
  }
  std::string problem;
  auto parsed = json_text::parse(*text, json_text::Limits{}, &problem);
  if (!parsed) fail(error, quoted(file) + " " + problem);
  return parsed;
}

bool writeJson(const std::filesystem::path& file, const nlohmann::json& value, std::string* error) {
  std::string text;
  try {
    text = value.dump(2);
  } catch (const nlohmann::json::type_error& e) {
    // A string that is not valid UTF-8: refuse rather than write altered text.
    return fail(error, "cannot write " + quoted(file) + ": " + withoutExceptionId(e.what()));
  }
  text += '\n';
  return writeAtomic(file, text, error);
}

}  // namespace engine::files
