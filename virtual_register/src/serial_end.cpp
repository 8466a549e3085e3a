// SPDX-License-Identifier: MIT
#include "serial_end.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "posix_speed.h"
#include "pty_pair.h"

namespace vregister {
namespace {

std::string Failure(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

}  // namespace

SerialEnd::SerialEnd(int fd, int terminal_fd, std::string path)
    : fd_(fd), terminal_fd_(terminal_fd), path_(std::move(path)) {}

SerialEnd::~SerialEnd() {
  if (terminal_fd_ >= 0) close(terminal_fd_);
  close(fd_);
}

std::unique_ptr<SerialEnd> SerialEnd::OpenPseudoTerminal(std::string& error) {
  std::optional<pty_pair::PtyPair> pair = pty_pair::OpenPtyPair(true, 0, error);
  if (!pair) return nullptr;
  if (!pty_pair::SetRaw(pair->terminal_fd) || !pty_pair::SetRaw(pair->master_fd)) {
    error = Failure("raw mode");
    pty_pair::ClosePtyPair(*pair);
    return nullptr;
  }
  return std::unique_ptr<SerialEnd>(
      new SerialEnd(pair->master_fd, pair->terminal_fd, pair->terminal_path));
}

std::unique_ptr<SerialEnd> SerialEnd::OpenDevice(const std::string& path, uint32_t baud,
                                                 std::string& error) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = Failure(path);
    return nullptr;
  }
  if (!isatty(fd)) {
    error = path + ": not a terminal device";
    close(fd);
    return nullptr;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = path + ": in use by another program";
    close(fd);
    return nullptr;
  }
  if (!pty_pair::SetRaw(fd)) {
    error = Failure(path + ": raw mode");
    close(fd);
    return nullptr;
  }
  if (!vardlink::posix::SetArbitrarySpeed(fd, baud)) {
    error = Failure(path + ": speed " + std::to_string(baud));
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<SerialEnd>(new SerialEnd(fd, -1, path));
}

bool SerialEnd::Write(const uint8_t* bytes, size_t count) {
  while (count > 0) {
    const ssize_t n = write(fd_, bytes, count);
    if (n > 0) {
      bytes += n;
      count -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd p{fd_, POLLOUT, 0};
      if (poll(&p, 1, 1000) >= 0) continue;
    }
    return false;
  }
  return true;
}

void SerialEnd::ReleaseIfHostGone() {
  if (terminal_fd_ < 0) return;
  int exclusive = 0;
  if (ioctl(terminal_fd_, TIOCGEXCL, &exclusive) != 0 || !exclusive) return;
  // The host's open file holds an exclusive flock while its port is open.
  if (flock(terminal_fd_, LOCK_EX | LOCK_NB) != 0) return;
  flock(terminal_fd_, LOCK_UN);
  ioctl(terminal_fd_, TIOCNXCL);
}

}  // namespace vregister
