// SPDX-License-Identifier: MIT
// The wait of every poll() loop: the milliseconds left to a deadline, and a
// poll that still looks once when the deadline has passed.
#include <unistd.h>

#include <gtest/gtest.h>

#include "poll_deadline.h"

namespace vardlink::posix {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(PollDeadline, MillisecondsLeftRoundUpAndStayInPollsRange) {
  struct Case {
    Clock::duration left;
    int expected;
  };
  const Case cases[] = {
      {-milliseconds(5), 0}, {Clock::duration::zero(), 0}, {microseconds(200), 1},
      {milliseconds(1), 1},  {microseconds(1200), 2},      {seconds(90), kMaxPollMs},
  };
  const Clock::time_point now = Clock::now();
  for (const Case& c : cases) {
    EXPECT_EQ(MillisecondsLeft(now + c.left, now), c.expected)
        << std::chrono::duration_cast<microseconds>(c.left).count() << " us";
  }
}

TEST(PollDeadline, PassedDeadlineStillSeesWhatIsReady) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const Clock::time_point passed = Clock::now() - seconds(1);
  pollfd p{fds[0], POLLIN, 0};
  EXPECT_EQ(PollUntil(&p, 1, passed), 0);
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  p.revents = 0;
  EXPECT_EQ(PollUntil(&p, 1, passed), 1);
  EXPECT_TRUE(p.revents & POLLIN);
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace vardlink::posix
