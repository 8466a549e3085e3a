// SPDX-License-Identifier: MIT
#include "terminal_line.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vdisplay {

// Wraps an opened descriptor end as a TerminalLine and reads from it in bounded pieces. Both open
// functions pass their result through From(), which turns a failed open into null, with the
// message left to the open call.
std::unique_ptr<TerminalLine> TerminalLine::From(std::optional<pty_pair::DeviceEnd> end) {
  if (!end) return nullptr;
  return std::unique_ptr<TerminalLine>(new TerminalLine(std::move(*end)));
}

std::unique_ptr<TerminalLine> TerminalLine::OpenPseudoTerminal(std::string& error) {
  return From(pty_pair::OpenRawPair(error));
}

std::unique_ptr<TerminalLine> TerminalLine::OpenDevice(const std::string& path, int baud_rate,
                                                       std::string& error) {
  // A negative rate is refused as the rate 0 is.
  return From(pty_pair::OpenRawDevice(path, static_cast<uint32_t>(std::max(baud_rate, 0)), error));
}

bool TerminalLine::ReadAvailable(std::vector<uint8_t>& out) {
  uint8_t buffer[kMaxReadBytes];
  for (;;) {
    ssize_t n = read(end_.Fd(), buffer, sizeof buffer);
    if (n > 0) {
      out.insert(out.end(), buffer, buffer + n);
      return true;  // more may be waiting: the notifier fires again
    }
    if (n < 0 && errno == EINTR) continue;
    // Nothing waiting leaves the line alive; end of file (n is 0) and other errors mean it is
    // gone.
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

}  // namespace vdisplay
