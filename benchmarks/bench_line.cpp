// SPDX-License-Identifier: MIT
#include "bench_line.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace bench {
namespace {

[[noreturn]] void Fail(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

}  // namespace

BenchLine::~BenchLine() {
  StopDraining();
}

void BenchLine::StartDraining() {
  stop_ = false;
  drainer_ = std::thread([this] { Drain(); });
}

// With no thread running this only sets the flag, so the destructor can call it after an explicit
// stop.
void BenchLine::StopDraining() {
  stop_ = true;
  if (drainer_.joinable()) drainer_.join();
}

void BenchLine::Drain() {
  uint8_t buffer[65536];
  while (!stop_) {
    const ssize_t n = read(MasterFd(), buffer, sizeof buffer);
    if (n > 0) {
      const int64_t now = Clock::now().time_since_epoch().count();
      const uint64_t total = received_ += static_cast<uint64_t>(n);
      // Zero means not yet reached, so only the first read that reaches the target is timed.
      if (total >= target_ && reached_ns_ == 0) reached_ns_ = now;
      continue;
    }
    pollfd p{MasterFd(), POLLIN, 0};
    // The 10 ms limit bounds how long a stop request goes unnoticed on a quiet line.
    poll(&p, 1, 10);
  }
}

// Clears the old time before setting the target; the other way round could wipe out an arrival
// just recorded. With 100 bytes received, Expect(64) sets the target to 164.
void BenchLine::Expect(uint64_t more) {
  reached_ns_ = 0;
  target_ = received_ + more;
}

Clock::time_point BenchLine::WaitExpected(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (reached_ns_ == 0) {
    if (Clock::now() > deadline) throw std::runtime_error("expected bytes did not arrive");
  }
  // Disarmed before the time is cleared, so that later reads do not record a new time against the
  // old target.
  target_ = UINT64_MAX;
  return Clock::time_point(Clock::duration(reached_ns_.exchange(0)));
}

void BenchLine::PeerWrite(const uint8_t* data, size_t size) {
  WriteAll(MasterFd(), data, size);
}

void WriteAll(int fd, const uint8_t* data, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = write(fd, data + done, count - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    pollfd p{fd, POLLOUT, 0};
    if (poll(&p, 1, 1000) <= 0) Fail("line stuck");
  }
}

// Spins on the queue length without sleeping; a failed ioctl ends the loop early.
bool WaitReadable(int fd, int count) {
  const auto deadline = Clock::now() + std::chrono::seconds(1);
  int waiting = 0;
  while (ioctl(fd, FIONREAD, &waiting) == 0 && waiting < count) {
    if (Clock::now() > deadline) return false;
  }
  return waiting >= count;
}

std::chrono::nanoseconds ThreadCpuTime() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

}  // namespace bench
