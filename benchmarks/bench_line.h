// SPDX-License-Identifier: MIT
// A pseudo-terminal pair as COM1 for the benchmarks (the tests' peer): the
// library opens the terminal end through VARDLINK_COM1; the benchmark owns the
// master end, which does not block.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>

#include "pty_peer.h"

namespace bench {

using Clock = std::chrono::steady_clock;

class BenchLine {
 public:
  BenchLine() = default;
  ~BenchLine();
  BenchLine(const BenchLine&) = delete;
  BenchLine& operator=(const BenchLine&) = delete;

  int MasterFd() const { return peer_.MasterFd(); }

  // A thread that reads everything the library sends, so that writes never
  // wait for room, and notes when each byte arrived.
  void StartDraining();
  void StopDraining();
  uint64_t Received() const { return received_; }
  // Before the library writes: watch for the moment when `more` bytes beyond
  // those received so far have arrived.
  void Expect(uint64_t more);
  // Waits for that moment (at most `limit`): when the read that brought the
  // last expected byte returned.
  Clock::time_point WaitExpected(std::chrono::milliseconds limit);

  // Sends bytes to the library's side from the master end.
  void PeerWrite(const uint8_t* data, size_t size);

 private:
  void Drain();

  vardlink::test::PtyPeer peer_{1};
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> received_{0};
  std::atomic<uint64_t> target_{UINT64_MAX};
  std::atomic<int64_t> reached_ns_{0};
  std::thread drainer_;
};

// A plain write() loop, polling when the line takes nothing: the way a
// program writes without the library.
void WriteAll(int fd, const uint8_t* data, size_t count);

// Waits until `fd` has at least `count` bytes to read (at most a second).
bool WaitReadable(int fd, int count);

// CPU time of the calling thread.
std::chrono::nanoseconds ThreadCpuTime();

}  // namespace bench
