#include "terminal_line.h"

#include "pty_pair.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

namespace vdisplay {
namespace {

std::string failure(const std::string& what) {
  return what + ": " + std::strerror(errno);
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
  std::optional<pty_pair::PtyPair> pair = pty_pair::OpenPtyPair(true, 0, error);
  if (!pair) return nullptr;
  if (!pty_pair::SetRaw(pair->terminal_fd) || !pty_pair::SetRaw(pair->master_fd)) {
    error = failure("raw mode");
    pty_pair::ClosePtyPair(*pair);
    return nullptr;
  }
  return std::unique_ptr<TerminalLine>(
      new TerminalLine(pair->master_fd, pair->terminal_fd, pair->terminal_path));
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
  bool ok = isatty(fd) && pty_pair::SetRaw(fd) && tcgetattr(fd, &t) == 0 &&
            cfsetspeed(&t, speed) == 0 && tcsetattr(fd, TCSANOW, &t) == 0;
  if (!ok) {
    error = failure("set up " + path);
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<TerminalLine>(new TerminalLine(fd, -1, path));
}

bool TerminalLine::readAvailable(std::vector<uint8_t>& out) {
  uint8_t buffer[kMaxReadBytes];
  for (;;) {
    ssize_t n = read(readFd_, buffer, sizeof buffer);
    if (n > 0) {
      out.insert(out.end(), buffer, buffer + n);
      return true;  // more may be waiting: the notifier fires again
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
