// SPDX-License-Identifier: MIT
#include "pty_pair.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "device_access.h"
#include "posix_speed.h"

namespace pty_pair {
namespace {

// Reads errno as it stands, so it has to be called before any cleanup: the close() calls in
// ClosePtyPair can overwrite it.
std::string Failure(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

}  // namespace

std::string TerminalName(int master_fd) {
  char name[128];
  if (ptsname_r(master_fd, name, sizeof name) != 0) return {};
  return name;
}

std::optional<PtyPair> OpenPtyPair(bool nonblocking_master, int terminal_flags,
                                   std::string& error) {
  // Both descriptors start at -1, so ClosePtyPair can be called after any failed step and closes
  // just what was opened by then.
  PtyPair pair;
  pair.master_fd =
      posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | (nonblocking_master ? O_NONBLOCK : 0));
  if (pair.master_fd < 0) {
    error = Failure("posix_openpt");
    return std::nullopt;
  }
  // The terminal end stays locked until unlockpt(), and opening it before that fails.
  if (grantpt(pair.master_fd) != 0 || unlockpt(pair.master_fd) != 0) {
    error = Failure("grantpt/unlockpt");
    ClosePtyPair(pair);
    return std::nullopt;
  }
  pair.terminal_path = TerminalName(pair.master_fd);
  if (pair.terminal_path.empty()) {
    error = Failure("ptsname_r");
    ClosePtyPair(pair);
    return std::nullopt;
  }
  pair.terminal_fd =
      open(pair.terminal_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | terminal_flags);
  if (pair.terminal_fd < 0) {
    error = Failure("open " + pair.terminal_path);
    ClosePtyPair(pair);
    return std::nullopt;
  }
  return pair;
}

void ClosePtyPair(PtyPair& pair) {
  if (pair.terminal_fd >= 0) close(pair.terminal_fd);
  if (pair.master_fd >= 0) close(pair.master_fd);
  // Back to -1, so that a second call does not close a number the system has since given to
  // another file.
  pair.terminal_fd = -1;
  pair.master_fd = -1;
}

bool SetRaw(int fd) {
  // The current settings are read first, so that what is not changed below, such as the speed,
  // stays as it was.
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

DeviceEnd::DeviceEnd(int fd, int terminal_fd, std::string path)
    : fd_(fd), terminal_fd_(terminal_fd), path_(std::move(path)) {}

// The source is left with -1 in every descriptor, so its destructor closes nothing and each
// descriptor keeps a single owner.
DeviceEnd::DeviceEnd(DeviceEnd&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      terminal_fd_(std::exchange(other.terminal_fd_, -1)),
      path_(std::move(other.path_)),
      watch_fd_(std::exchange(other.watch_fd_, -1)) {}

DeviceEnd& DeviceEnd::operator=(DeviceEnd&& other) noexcept {
  // On a self-move, Close() would shut the very descriptors that are to be kept.
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    terminal_fd_ = std::exchange(other.terminal_fd_, -1);
    path_ = std::move(other.path_);
    watch_fd_ = std::exchange(other.watch_fd_, -1);
  }
  return *this;
}

DeviceEnd::~DeviceEnd() {
  Close();
}

void DeviceEnd::Close() {
  if (watch_fd_ >= 0) close(watch_fd_);
  if (terminal_fd_ >= 0) close(terminal_fd_);
  if (fd_ >= 0) close(fd_);
  watch_fd_ = terminal_fd_ = fd_ = -1;
}

// Reads the watch until it is empty, so several closes since the last call are answered by one
// true. The watch is non-blocking, so the loop ends as soon as nothing is left.
bool DeviceEnd::TakeClose() {
  if (watch_fd_ < 0) return false;
  bool closed = false;
  alignas(inotify_event) char events[4096];
  for (ssize_t n; (n = read(watch_fd_, events, sizeof events)) > 0;) {
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      // IN_CLOSE covers both kinds of close, of a descriptor open for writing and of a read-only
      // one.
      if (event->mask & IN_CLOSE) closed = true;
      // Events vary in size: a fixed head and then len bytes of name, so the next one starts after
      // both.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  if (!closed) return false;
  // The bytes wait in the terminal end's input, which this end holds open.
  tcflush(terminal_fd_, TCIFLUSH);
  // The program that closed may have left its exclusive flag behind, which could refuse the next
  // open.
  ReleaseExclusiveIfUnheld();
  return true;
}

void DeviceEnd::ReleaseExclusiveIfUnheld() {
  if (terminal_fd_ < 0) return;
  int exclusive = 0;
  if (ioctl(terminal_fd_, TIOCGEXCL, &exclusive) != 0 || !exclusive) return;
  // The lock is only a probe. It belongs to this end's own open of the terminal, so it conflicts
  // with a lock taken through another open; getting it shows that no one holds one, and it is
  // given back at once.
  if (flock(terminal_fd_, LOCK_EX | LOCK_NB) != 0) return;
  flock(terminal_fd_, LOCK_UN);
  ioctl(terminal_fd_, TIOCNXCL);
}

std::optional<DeviceEnd> OpenRawPair(std::string& error) {
  std::optional<PtyPair> pair = OpenPtyPair(true, 0, error);
  if (!pair) return std::nullopt;
  if (!SetRaw(pair->terminal_fd) || !SetRaw(pair->master_fd)) {
    error = Failure(pair->terminal_path + ": raw mode");
    ClosePtyPair(*pair);
    return std::nullopt;
  }
  // From here on `end` owns both descriptors and closes them; `pair` must not be closed any more.
  DeviceEnd end(pair->master_fd, pair->terminal_fd, std::move(pair->terminal_path));
  // Every close of the terminal end by another program; this end's own
  // descriptor stays open until the end. Without a watch (the user's inotify
  // instances used up) the line works as well, only without the discard.
  end.watch_fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (end.watch_fd_ >= 0 && inotify_add_watch(end.watch_fd_, end.path_.c_str(), IN_CLOSE) < 0) {
    // A watch that reports nothing is of no use, so it is closed and CloseWatchFd() gives -1, as
    // if none had been made.
    close(end.watch_fd_);
    end.watch_fd_ = -1;
  }
  return end;
}

std::optional<DeviceEnd> OpenRawDevice(const std::string& path, uint32_t baud, std::string& error) {
  // Refused before the device is touched: in termios, speed 0 means hanging up the line.
  if (baud == 0) {
    error = path + ": unsupported baud rate 0";
    return std::nullopt;
  }
  const std::string where = path + " at " + std::to_string(baud) + " baud";
  // O_NONBLOCK also keeps open() from waiting for a carrier on a serial line.
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // Saved first, since building the message may change errno before it is tested below.
    const int open_error = errno;
    error = Failure(where);
    // The group that would let the user in, as the library says it.
    if (open_error == EACCES) {
      const std::string advice =
          vardlink::port_map::GroupAdvice(vardlink::port_map::CheckAccess(path));
      if (!advice.empty()) error += "\n" + advice;
    }
    return std::nullopt;
  }
  // `end` owns the descriptor from here, so every failing branch below closes it, and drops its
  // lock, on return.
  DeviceEnd end(fd, -1, path);
  // The order matters: the lock comes before raw mode and speed, so a line that another program
  // has locked keeps its settings.
  if (!isatty(fd)) {
    error = where + ": not a terminal device";
  } else if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error =
        errno == EWOULDBLOCK ? where + ": in use by another program" : Failure(where + ": flock");
  } else if (!SetRaw(fd)) {
    error = Failure(where + ": raw mode");
  } else if (!vardlink::posix::SetArbitrarySpeed(fd, baud)) {
    error = Failure(where + ": speed not taken");
  } else {
    return end;
  }
  return std::nullopt;
}

}  // namespace pty_pair
