// SPDX-License-Identifier: MIT
// Waiting with poll() against a monotonic deadline, for every wait loop on
// POSIX: the backend's reads and writes, the network ports' connect and
// answers, the test peer.
#pragma once

#include <poll.h>

#include <cerrno>
#include <chrono>

namespace vardlink::posix {

using Clock = std::chrono::steady_clock;

// The longest single poll() wait; a longer one is taken in turns.
inline constexpr int kMaxPollMs = 60000;

// The milliseconds from `now` to `deadline` as poll() takes them: rounded up,
// 0 once the deadline has passed, at most kMaxPollMs.
inline int MillisecondsLeft(Clock::time_point deadline, Clock::time_point now = Clock::now()) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
  if (left <= 0) return 0;
  return left > kMaxPollMs ? kMaxPollMs : static_cast<int>(left);
}

// poll() on `fds` until one is ready or `deadline` has passed, through EINTR
// and through waits longer than one poll() takes: the count ready, 0 once the
// deadline has passed, -1 with errno set. Polls at least once, so that what
// is ready at a passed deadline still counts.
inline int PollUntil(pollfd* fds, nfds_t count, Clock::time_point deadline) {
  for (;;) {
    const int n = poll(fds, count, MillisecondsLeft(deadline));
    if (n < 0 && errno == EINTR) continue;
    if (n != 0 || Clock::now() >= deadline) return n;
  }
}

}  // namespace vardlink::posix
