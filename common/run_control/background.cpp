// SPDX-License-Identifier: MIT
#include "background.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace run_control {
namespace {

// Also reported for a child killed by a signal, which leaves no exit status to pass on.
constexpr int kExitError = 1;

// The waiting parent: 0 once the child is ready, else the child's status.
[[noreturn]] void AwaitChild(pid_t child, int ready_fd) {
  char byte = 0;
  ssize_t n = 0;
  do {
    // Returns 1 once Ready() has written its byte, or 0 when the write end closes without one, as
    // it does when the child ends early.
    n = read(ready_fd, &byte, 1);
  } while (n < 0 && errno == EINTR);
  // _exit skips destructors and stdio flushing, which are left to the child.
  if (n == 1) _exit(0);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : kExitError);
}

std::string ReadPid(const std::string& path) {
  char text[32] = {};
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return {};
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  return n > 0 ? std::string(text, static_cast<size_t>(n)) : std::string();
}

std::string PidText() {
  return std::to_string(getpid()) + "\n";
}

}  // namespace

bool Launch::Begin(bool background, std::string& error) {
  if (background) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
      error = std::string("pipe: ") + std::strerror(errno);
      return false;
    }
    // fork copies unflushed stdio buffers, so text left in them could be printed by both
    // processes.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
      error = std::string("fork: ") + std::strerror(errno);
      return false;
    }
    if (child > 0) {
      // While the parent held its own write end open, read would not report the end of a dead
      // child and would block for good.
      close(fds[1]);
      AwaitChild(child, fds[0]);
    }
    close(fds[0]);
    ready_fd_ = fds[1];
    // Out of the caller's session: its terminal's hang-up and job control
    // are not the stand-in's.
    setsid();
  }
  return true;
}

// Call it after Begin(): the fork changes the process id that is written here and compared again
// in the destructor.
bool Launch::WritePidFile(const std::string& pid_file, std::string& error) {
  if (pid_file.empty()) return true;
  const int fd =
      open(pid_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  const std::string pid = PidText();
  if (fd < 0 || write(fd, pid.data(), pid.size()) != static_cast<ssize_t>(pid.size())) {
    error = "pid file " + pid_file + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    return false;
  }
  close(fd);
  pid_file_ = pid_file;
  return true;
}

void Launch::Ready(bool keep_output) {
  // Must come before the dup2 calls, or buffered text would end up in /dev/null.
  std::fflush(stdout);
  if (ready_fd_ < 0) return;
  const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null_fd >= 0) {
    dup2(null_fd, STDIN_FILENO);
    if (!keep_output) dup2(null_fd, STDOUT_FILENO);
    close(null_fd);
  }
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = write(ready_fd_, &byte, 1);
  close(ready_fd_);
  ready_fd_ = -1;
}

Launch::~Launch() {
  // Closing without a byte tells a waiting parent that the start failed, and it goes on to collect
  // the exit status.
  if (ready_fd_ >= 0) close(ready_fd_);
  if (!pid_file_.empty() && ReadPid(pid_file_) == PidText()) unlink(pid_file_.c_str());
}

}  // namespace run_control
