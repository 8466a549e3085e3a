// SPDX-License-Identifier: MIT
#include "pty_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "poll_deadline.h"
#include "posix_speed.h"
#include "pty_pair.h"

namespace vardlink::test {
namespace {

using posix::Clock;
using posix::MillisecondsLeft;

// Plays the far side of a serial line over a pseudo-terminal. The constructor opens the pair and
// publishes the terminal path in an environment variable, after which all traffic goes through the
// master descriptor. Write and ReadUntil try the transfer first and poll only when nothing moved,
// against a fixed deadline, while ReadUntilQuiet polls first and restarts its wait after each
// piece. The terminal descriptor keeps the line up and answers queries about settings and speed;
// FreeToLock opens the path afresh instead.
[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

PtyPeer::PtyPeer(int com_number)
    : com_number_(com_number), variable_("VARDLINK_COM" + std::to_string(com_number)) {
  std::string error;
  // The master end is raw by the kernel's default. Its termios calls would act
  // on the terminal end, whose settings belong to the library under test.
  std::optional<pty_pair::PtyPair> pair = pty_pair::OpenPtyPair(true, O_NONBLOCK, error);
  if (!pair) throw std::runtime_error(error);
  master_fd_ = pair->master_fd;
  terminal_fd_ = pair->terminal_fd;
  terminal_path_ = pair->terminal_path;
  setenv(variable_.c_str(), terminal_path_.c_str(), 1);
}

PtyPeer::~PtyPeer() {
  unsetenv(variable_.c_str());
  if (terminal_fd_ >= 0) close(terminal_fd_);
  Hangup();
}

void PtyPeer::Hangup() {
  if (master_fd_ >= 0) close(master_fd_);
  // Forgetting the descriptor makes a second call do nothing. The destructor depends on this when
  // a test has already hung up, since the number may by then belong to another file.
  master_fd_ = -1;
}

void PtyPeer::Write(const std::vector<uint8_t>& bytes) {
  const auto deadline = Clock::now() + std::chrono::seconds(1);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(master_fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) Fail("write to master");
    pollfd p{master_fd_, POLLOUT, 0};
    const int left = MillisecondsLeft(deadline);
    if (left == 0) {
      ADD_FAILURE() << "peer could not send " << bytes.size() - done << " bytes";
      return;
    }
    poll(&p, 1, left);
  }
}

std::vector<uint8_t> PtyPeer::ReadUntil(size_t max, std::chrono::milliseconds wait) {
  std::vector<uint8_t> got;
  const auto deadline = Clock::now() + wait;
  while (got.size() < max) {
    uint8_t buffer[4096];
    // Asking only for what is missing leaves later bytes in the line for the next call: with max
    // 5000 and 4096 bytes in hand, the next read asks for 904.
    const size_t want = std::min(sizeof buffer, max - got.size());
    const ssize_t n = read(master_fd_, buffer, want);
    if (n > 0) {
      got.insert(got.end(), buffer, buffer + n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) break;  // EIO: terminal end gone
    const int left = MillisecondsLeft(deadline);
    // The deadline is looked at only after a read came up empty, so a wait of zero still collects
    // what has already arrived.
    if (left == 0) break;
    pollfd p{master_fd_, POLLIN, 0};
    poll(&p, 1, left);
  }
  return got;
}

std::vector<uint8_t> PtyPeer::Read(size_t max, std::chrono::milliseconds wait) {
  return ReadUntil(max, wait);
}

std::vector<uint8_t> PtyPeer::ReadExactly(size_t n, std::chrono::milliseconds limit) {
  return ReadUntil(n, limit);
}

std::vector<uint8_t> PtyPeer::ReadUntilQuiet(std::chrono::milliseconds quiet) {
  std::vector<uint8_t> got;
  for (;;) {
    pollfd p{master_fd_, POLLIN, 0};
    // Every round waits the full quiet period again, so the total time has no bound while bytes
    // keep coming.
    const int ready = poll(&p, 1, static_cast<int>(quiet.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || !(p.revents & POLLIN)) return got;
    uint8_t buffer[4096];
    const ssize_t n = read(master_fd_, buffer, sizeof buffer);
    if (n > 0) {
      got.insert(got.end(), buffer, buffer + n);
      continue;
    }
    if (n == 0 || (errno != EAGAIN && errno != EINTR)) return got;  // EIO: terminal end gone
  }
}

termios PtyPeer::TerminalSettings() const {
  termios t{};
  if (tcgetattr(terminal_fd_, &t) != 0) ADD_FAILURE() << "tcgetattr: " << std::strerror(errno);
  return t;
}

uint32_t PtyPeer::TerminalSpeed() const {
  uint32_t baud = 0;
  if (!posix::ReadSpeed(terminal_fd_, baud)) ADD_FAILURE() << "TCGETS2: " << std::strerror(errno);
  return baud;
}

bool FreeToLock(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  // An flock belongs to the open file description, so this fresh open conflicts with a lock held
  // through another one, even in the same process. Closing the descriptor gives up a lock taken
  // here.
  const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
  close(fd);
  return free;
}

bool PtyPeer::WaitTerminalFree(std::chrono::milliseconds limit) const {
  const auto deadline = Clock::now() + limit;
  while (!FreeToLock(terminal_path_)) {
    if (MillisecondsLeft(deadline) == 0) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace vardlink::test
