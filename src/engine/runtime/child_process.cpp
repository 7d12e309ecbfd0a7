/*
 * Spawns a program with its standard output and error joined in one pipe, and collects what
 * arrives there. start() hands the pid and the pipe's read end to the new object, which owns both
 * from then on. poll() drains the pipe before asking whether the child has ended, wait() repeats
 * poll(), and the destructor stops and reaps a child not yet seen to end.
 */
#include "engine/runtime/child_process.h"

#include <cerrno>
#include <cstring>


#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace engine {

std::unique_ptr<ChildProcess> ChildProcess::start(const std::filesystem::path& program,
                                                  const std::vector<std::string>& arguments, std::string* error) {
  int fds[2] = {-1, -1};
  // Close-on-exec keeps the pipe's own descriptors out of the child; the copies made by dup2 as 1
  // and 2 do not carry the flag and stay open.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    *error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return nullptr;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);

  const std::string path = program.string();
  std::vector<std::string> words{path};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into the strings of words, which must stay unchanged until the spawn returns.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  pid_t pid = -1;
  // posix_spawn returns the error number itself, so errno is not consulted.
  const int failed = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held this write end, reads could never report the end of the output.
  close(fds[1]);
  if (failed != 0) {
    close(fds[0]);
    *error = "cannot start " + path + ": " + std::strerror(failed);
    return nullptr;
  }
  fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  return std::unique_ptr<ChildProcess>(new ChildProcess(pid, fds[0]));
}

ChildProcess::~ChildProcess() {
  // Once poll() has reaped the child, its pid may belong to another process and must not be
  // signalled.
  if (!ended_ && pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  if (pipe_ >= 0) close(pipe_);
}

void ChildProcess::wait() {
  while (!poll()) {
    pollfd readable{pipe_, POLLIN, 0};
    ::poll(&readable, 1, 10);  // until it writes, or briefly, to see whether it has ended
  }
}

bool ChildProcess::poll() {
  if (ended_) return true;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(pipe_, buffer, sizeof buffer);
    if (n > 0) {
      output_.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;  // nothing more for now (EAGAIN), or the end of its output (0)
  }
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
  // What it wrote just before it ended.
  for (ssize_t n; (n = read(pipe_, buffer, sizeof buffer)) > 0;) output_.append(buffer, static_cast<std::size_t>(n));
  ended_ = true;
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return true;
}

}  // namespace engine
