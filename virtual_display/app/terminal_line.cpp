// SPDX-License-Identifier: MIT
#include "terminal_line.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vdisplay {

std::unique_ptr<TerminalLine> TerminalLine::from(std::optional<pty_pair::DeviceEnd> end) {
  if (!end) return nullptr;
  return std::unique_ptr<TerminalLine>(new TerminalLine(std::move(*end)));
}

std::unique_ptr<TerminalLine> TerminalLine::openPseudoTerminal(std::string& error) {
  return from(pty_pair::OpenRawPair(error));
}

std::unique_ptr<TerminalLine> TerminalLine::openDevice(const std::string& path, int baudRate,
                                                       std::string& error) {
  // A negative rate is refused as the rate 0 is.
  return from(pty_pair::OpenRawDevice(path, static_cast<uint32_t>(std::max(baudRate, 0)), error));
}

bool TerminalLine::readAvailable(std::vector<uint8_t>& out) {
  uint8_t buffer[kMaxReadBytes];
  for (;;) {
    ssize_t n = read(end_.Fd(), buffer, sizeof buffer);
    if (n > 0) {
      out.insert(out.end(), buffer, buffer + n);
      return true;  // more may be waiting: the notifier fires again
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

}  // namespace vdisplay
