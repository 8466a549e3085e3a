// SPDX-License-Identifier: MIT
#include "serial_end.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace vregister {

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
