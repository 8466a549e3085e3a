// SPDX-License-Identifier: MIT
// What the trace costs: each exported call beside the library's own function
// that it wraps (the same work without the call's trace test), with the
// trace off and on. Linked against the library's static copy, so that both
// share one port and the trace can be switched between runs.
#include <poll.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_line.h"
#include "paired_timing.h"
#include "port_core.h"
#include "trace.h"
#include "vardlink.h"

namespace bench {
namespace {

constexpr int kBatch = 16;

// VARDLINK_TRACE for the life of a benchmark: "" is off.
class TraceSetting {
 public:
  explicit TraceSetting(bool on) {
    if (on) {
      char path[] = "/tmp/vardlink-trace-bench-XXXXXX";
      close(mkstemp(path));
      path_ = path;
      setenv("VARDLINK_TRACE", path, 1);
    } else {
      unsetenv("VARDLINK_TRACE");
    }
    vardlink::trace::Restart();
  }
  ~TraceSetting() {
    unsetenv("VARDLINK_TRACE");
    vardlink::trace::Restart();
    if (!path_.empty()) unlink(path_.c_str());
  }

 private:
  std::string path_;
};

class OpenLine {
 public:
  OpenLine() {
    ok_ = OpenCom232(0) >= 3 && SetupCom232(115200, 8, 1, 0, 1000) == 1;
    line_.StartDraining();
  }
  ~OpenLine() {
    line_.StopDraining();
    CloseCom232();
  }
  bool Ok(benchmark::State& state) const {
    if (!ok_) state.SkipWithError("cannot open COM1 on a pseudo-terminal");
    return ok_;
  }
  BenchLine& Line() { return line_; }

 private:
  BenchLine line_;
  bool ok_ = false;
};

void NoPreparation() {}

// range(0): bytes per call; range(1): trace on.
void BM_TraceSendString(benchmark::State& state) {
  TraceSetting trace(state.range(1) != 0);
  OpenLine open;
  if (!open.Ok(state)) return;
  const std::vector<uint8_t> data(static_cast<size_t>(state.range(0)), 0x5A);
  const auto count = static_cast<int32_t>(data.size());
  RunPaired(
      state, kBatch, NoPreparation, [&] { SendString(data.data(), count); },
      [&] { vardlink::WriteBytes(data.data(), count); });
}
BENCHMARK(BM_TraceSendString)
    ->Args({1, 0})
    ->Args({64, 0})
    ->Args({1, 1})
    ->Args({64, 1})
    ->UseManualTime()
    ->Iterations(20000);

// range(0): trace on.
void BM_TraceReadByte(benchmark::State& state) {
  TraceSetting trace(state.range(0) != 0);
  OpenLine open;
  if (!open.Ok(state)) return;
  const std::vector<uint8_t> bytes(2 * kBatch, 0x7E);
  RunPaired(
      state, kBatch,
      [&] {
        open.Line().PeerWrite(bytes.data(), bytes.size());
        usleep(200);  // let the bytes reach the receive queue
      },
      [] { benchmark::DoNotOptimize(ReadByte()); },
      [] { benchmark::DoNotOptimize(vardlink::ReadOneByte()); });
}
BENCHMARK(BM_TraceReadByte)->Arg(0)->Arg(1)->UseManualTime()->Iterations(20000);

}  // namespace
}  // namespace bench

BENCHMARK_MAIN();
