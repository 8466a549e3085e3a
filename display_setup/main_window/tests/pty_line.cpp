/*
 * Drives the master end of a pseudo-terminal with poll loops bounded by a steady-clock deadline.
 * The constructor opens and unlocks the master and keeps the terminal's path; reads and the
 * hang-up check then share that one descriptor until the destructor closes it.
 */
#include "pty_line.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0, because poll() takes a negative timeout as "wait for ever".
int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

PtyLine::PtyLine() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  char name[128];
  if (ptsname_r(master_, name, sizeof name) != 0) throw std::runtime_error("no terminal name");
  path_ = name;
  // Non-blocking, so a read that finds nothing after poll() returns at once and the deadline
  // holds.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyLine::~PtyLine() {
  if (master_ >= 0) close(master_);
}

std::vector<uint8_t> PtyLine::Read(std::size_t count, std::chrono::milliseconds timeout) {
  std::vector<uint8_t> bytes;
  const auto deadline = Clock::now() + timeout;
  while (bytes.size() < count) {
    pollfd fd{master_, POLLIN, 0};
    const int ready = poll(&fd, 1, MillisecondsLeft(deadline));
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0 && (fd.revents & POLLIN)) {
      uint8_t buffer[256];
      // Capped at what is still wanted; bytes beyond count stay in the line for the next Read.
      const ssize_t got = read(master_, buffer, std::min(sizeof buffer, count - bytes.size()));
      if (got > 0) {
        bytes.insert(bytes.end(), buffer, buffer + got);
        continue;
      }
    }
    if (MillisecondsLeft(deadline) == 0) break;
    // No terminal end open (yet or any more): poll reports a hang-up at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return bytes;
}

std::vector<uint8_t> PtyLine::ReadUntilQuiet(std::chrono::milliseconds quiet) {
  std::vector<uint8_t> bytes;
  for (;;) {
    // A short burst takes two periods: one that collects it and one that comes back empty.
    const std::vector<uint8_t> more = Read(4096, quiet);
    if (more.empty()) return bytes;
    bytes.insert(bytes.end(), more.begin(), more.end());
  }
}

speed_t PtyLine::Speed() const {
  termios settings{};
  if (tcgetattr(master_, &settings) != 0) return B0;
  return cfgetospeed(&settings);
}

bool PtyLine::WaitTerminalClosed(std::chrono::milliseconds timeout) const {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // No events are requested: poll() reports POLLHUP regardless.
    pollfd fd{master_, 0, 0};
    if (poll(&fd, 1, 0) > 0 && (fd.revents & POLLHUP)) return true;
    if (MillisecondsLeft(deadline) == 0) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}
