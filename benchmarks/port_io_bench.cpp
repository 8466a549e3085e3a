// SPDX-License-Identifier: MIT
// The port core against bare system calls on the same pseudo-terminal.
#include <poll.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench_line.h"
#include "paired_timing.h"
#include "vardlink.h"

namespace bench {
namespace {

using namespace std::chrono;

constexpr int kBatch = 16;

// COM1 open and set up on a fresh line, the peer draining it.
class OpenLine {
 public:
  explicit OpenLine(int32_t port_argument = 0, int32_t read_timeout_ms = 1000) {
    handle_ = OpenCom232(port_argument);
    if (handle_ < 3 || SetupCom232(115200, 8, 1, 0, read_timeout_ms) != 1) handle_ = -1;
    line_.StartDraining();
  }
  ~OpenLine() {
    line_.StopDraining();
    CloseCom232();
  }
  bool Ok(benchmark::State& state) const {
    if (handle_ < 0) state.SkipWithError("cannot open COM1 on a pseudo-terminal");
    return handle_ >= 0;
  }
  int Fd() const { return handle_; }
  BenchLine& Line() { return line_; }

 private:
  BenchLine line_;
  int32_t handle_ = -1;
};

void BM_SendString(benchmark::State& state) {
  OpenLine open;
  if (!open.Ok(state)) return;
  const std::vector<uint8_t> data(static_cast<size_t>(state.range(0)), 0x5A);
  const auto count = static_cast<int32_t>(data.size());
  const int fd = open.Fd();
  RunPaired(
      state, kBatch, NoPreparation, [&] { SendString(data.data(), count); },
      [&] { WriteAll(fd, data.data(), data.size()); });
  state.SetBytesProcessed(state.iterations() * kBatch * count);
}
BENCHMARK(BM_SendString)->Arg(1)->Arg(64)->Arg(4096)->UseManualTime()->Iterations(20000);

void BM_SendByte(benchmark::State& state) {
  OpenLine open;
  if (!open.Ok(state)) return;
  const int fd = open.Fd();
  const uint8_t byte = 0x41;
  RunPaired(
      state, kBatch, NoPreparation, [] { SendByte(0x41); }, [&] { WriteAll(fd, &byte, 1); });
}
BENCHMARK(BM_SendByte)->UseManualTime()->Iterations(20000);

// Bytes already waiting in the receive queue when the read starts, against
// a bare read() (argument 0) and against poll()+read() (argument 1).
void BM_ReadByteWaiting(benchmark::State& state) {
  OpenLine open;
  if (!open.Ok(state)) return;
  const int fd = open.Fd();
  const bool poll_first = state.range(0) == 1;
  const std::vector<uint8_t> bytes(2 * kBatch, 0x7E);
  RunPaired(
      state, kBatch,
      [&] {
        open.Line().PeerWrite(bytes.data(), bytes.size());
        if (!WaitReadable(fd, 2 * kBatch)) state.SkipWithError("peer bytes did not arrive");
      },
      [] { benchmark::DoNotOptimize(ReadByte()); },
      [&] {
        uint8_t byte;
        pollfd p{fd, POLLIN, 0};
        if (!poll_first || poll(&p, 1, 1000) == 1) benchmark::DoNotOptimize(read(fd, &byte, 1));
      });
}
BENCHMARK(BM_ReadByteWaiting)->Arg(0)->Arg(1)->UseManualTime()->Iterations(20000);

// A read with nothing arriving, T = 1000 ms: how far past T it returns, and
// how much CPU the wait uses.
void BM_ReadByteTimeout(benchmark::State& state) {
  const auto timeout = milliseconds(state.range(0));
  OpenLine open(0, static_cast<int32_t>(timeout.count()));
  if (!open.Ok(state)) return;
  TimeReadTimeouts(state, timeout);
}
BENCHMARK(BM_ReadByteTimeout)
    ->Arg(1000)
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// RS-485 mode: each SendByte pauses 15 ms before and after the write.
void BM_Rs485SendByte(benchmark::State& state) {
  OpenLine open(16);
  if (!open.Ok(state) || !RS485()) return;
  std::vector<double> took_ms;
  for (auto _ : state) {
    const auto start = Clock::now();
    SendByte(0x41);
    took_ms.push_back(duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(took_ms.begin(), took_ms.end());
  state.counters["median_ms"] = took_ms[took_ms.size() / 2];
  state.counters["min_ms"] = took_ms.front();
  state.counters["max_ms"] = took_ms.back();
  state.counters["over_31ms"] = static_cast<double>(
      std::count_if(took_ms.begin(), took_ms.end(), [](double ms) { return ms > 31.0; }));
}
BENCHMARK(BM_Rs485SendByte)->Iterations(40)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench
