// SPDX-License-Identifier: MIT
#include "serial_end.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace vregister {

std::unique_ptr<SerialEnd> SerialEnd::From(std::optional<pty_pair::DeviceEnd> end) {
  if (!end) return nullptr;
  return std::unique_ptr<SerialEnd>(new SerialEnd(std::move(*end)));
}

std::unique_ptr<SerialEnd> SerialEnd::OpenPseudoTerminal(std::string& error) {
  return From(pty_pair::OpenRawPair(error));
}

std::unique_ptr<SerialEnd> SerialEnd::OpenDevice(const std::string& path, uint32_t baud,
                                                 std::string& error) {
  return From(pty_pair::OpenRawDevice(path, baud, error));
}

bool SerialEnd::Write(const uint8_t* bytes, size_t count) {
  while (count > 0) {
    const ssize_t n = write(Fd(), bytes, count);
    if (n > 0) {
      bytes += n;
      count -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd p{Fd(), POLLOUT, 0};
      if (poll(&p, 1, 1000) >= 0) continue;
    }
    return false;
  }
  return true;
}

}  // namespace vregister
