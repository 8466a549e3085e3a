#include "terminal_line.h"

#include "posix_speed.h"
#include "pty_pair.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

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
  if (baudRate <= 0) {
    error = "unsupported baud rate " + std::to_string(baudRate);
    return nullptr;
  }
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = failure("open " + path);
    return nullptr;
  }
  // Any rate, through termios2 as the library sets it.
  bool ok = isatty(fd) && pty_pair::SetRaw(fd) &&
            vardlink::posix::SetArbitrarySpeed(fd, static_cast<uint32_t>(baudRate));
  if (!ok) {
    error = failure("set up " + path + " at " + std::to_string(baudRate) + " baud");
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
