// SPDX-License-Identifier: MIT
#include "serial_end.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace vregister {

SerialEnd::WriteResult SerialEnd::Write(const uint8_t* bytes, size_t count, int stop_fd) {
  while (count > 0) {
    const ssize_t n = write(Fd(), bytes, count);
    if (n > 0) {
      bytes += n;
      count -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || errno != EAGAIN) return WriteResult::kGone;
    // The host's input is full: wait until it reads, leaves, or a stop
    // signal comes.
    pollfd fds[3] = {{Fd(), POLLOUT, 0}, {stop_fd, POLLIN, 0}, {HostWatchFd(), POLLIN, 0}};
    const int ready = poll(fds, 3, -1);
    if (ready < 0 && errno != EINTR) return WriteResult::kGone;
    if (ready <= 0) continue;
    if (fds[1].revents) return WriteResult::kStopped;
    if (fds[2].revents) return WriteResult::kHostLeft;
    if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return WriteResult::kGone;
  }
  return WriteResult::kWritten;
}

}  // namespace vregister
