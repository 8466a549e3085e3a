// SPDX-License-Identifier: MIT
#include "terminal_line.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace vdisplay {
namespace {

std::string failure(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

bool makeRaw(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

speed_t speedFor(int baudRate) {
  static constexpr std::array<std::pair<int, speed_t>, 12> kSpeeds{{
      {300, B300},
      {600, B600},
      {1200, B1200},
      {2400, B2400},
      {4800, B4800},
      {9600, B9600},
      {19200, B19200},
      {38400, B38400},
      {57600, B57600},
      {115200, B115200},
      {230400, B230400},
      {460800, B460800},
  }};
  for (const auto& [rate, speed] : kSpeeds)
    if (rate == baudRate) return speed;
  return B0;
}

}  // namespace

TerminalLine::TerminalLine(int readFd, int terminalFd, std::string path)
    : readFd_(readFd), terminalFd_(terminalFd), path_(std::move(path)) {}

TerminalLine::~TerminalLine() {
  if (terminalFd_ >= 0) close(terminalFd_);
  close(readFd_);
}

std::unique_ptr<TerminalLine> TerminalLine::openPseudoTerminal(std::string& error) {
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) {
    error = failure("posix_openpt");
    return nullptr;
  }
  char name[128];
  if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
    error = failure("pseudo-terminal set-up");
    close(master);
    return nullptr;
  }
  int terminal = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal < 0) {
    error = failure(std::string("open ") + name);
    close(master);
    return nullptr;
  }
  if (!makeRaw(terminal) || !makeRaw(master) ||
      fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK) != 0) {
    error = failure("raw mode");
    close(terminal);
    close(master);
    return nullptr;
  }
  return std::unique_ptr<TerminalLine>(new TerminalLine(master, terminal, name));
}

std::unique_ptr<TerminalLine> TerminalLine::openDevice(const std::string& path, int baudRate,
                                                       std::string& error) {
  speed_t speed = speedFor(baudRate);
  if (speed == B0) {
    error = "unsupported baud rate " + std::to_string(baudRate);
    return nullptr;
  }
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = failure("open " + path);
    return nullptr;
  }
  termios t{};
  bool ok = isatty(fd) && makeRaw(fd) && tcgetattr(fd, &t) == 0 && cfsetspeed(&t, speed) == 0 &&
            tcsetattr(fd, TCSANOW, &t) == 0;
  if (!ok) {
    error = failure("set up " + path);
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<TerminalLine>(new TerminalLine(fd, -1, path));
}

bool TerminalLine::readAvailable(std::vector<uint8_t>& out) {
  uint8_t buffer[4096];
  for (;;) {
    ssize_t n = read(readFd_, buffer, sizeof buffer);
    if (n > 0) {
      out.insert(out.end(), buffer, buffer + n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

void TerminalLine::dropExclusiveFlag() {
  if (terminalFd_ < 0) return;
  int exclusive = 0;
  if (ioctl(terminalFd_, TIOCGEXCL, &exclusive) == 0 && exclusive) ioctl(terminalFd_, TIOCNXCL);
}

}  // namespace vdisplay
