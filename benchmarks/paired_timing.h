// SPDX-License-Identifier: MIT
// Library call and bare system call measured side by side: alternating
// batches in one benchmark, so both see the same machine state.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "bench_line.h"
#include "vardlink.h"

namespace bench {

inline void NoPreparation() {}

// Each iteration runs `prepare` (untimed), then a timed batch of each side
// (`library` and `reference` each make `batch` calls and return the time
// they took), in an order that swaps every iteration. The benchmark's time
// is the library's per call; the counters give both per call in
// microseconds and their ratio.
template <typename Prepare, typename Library, typename Reference>
void RunPairedBatches(benchmark::State& state, int batch, Prepare prepare, Library library,
                      Reference reference) {
  using std::chrono::duration;
  duration<double> library_total{0}, reference_total{0};
  bool library_first = true;
  for (auto _ : state) {
    prepare();
    duration<double> lib, ref;
    if (library_first) {
      lib = library();
      ref = reference();
    } else {
      ref = reference();
      lib = library();
    }
    library_first = !library_first;
    library_total += lib;
    reference_total += ref;
    state.SetIterationTime(lib.count() / batch);
  }
  const double calls = static_cast<double>(state.iterations()) * batch;
  state.counters["library_us"] = library_total.count() / calls * 1e6;
  state.counters["reference_us"] = reference_total.count() / calls * 1e6;
  state.counters["ratio"] = library_total / reference_total;
}

// RunPairedBatches with each side one call made `batch` times.
template <typename Prepare, typename Library, typename Reference>
void RunPaired(benchmark::State& state, int batch, Prepare prepare, Library library,
               Reference reference) {
  const auto timed = [batch](auto& call) {
    const auto start = Clock::now();
    for (int i = 0; i < batch; ++i) call();
    return std::chrono::duration<double>(Clock::now() - start);
  };
  RunPairedBatches(
      state, batch, prepare, [&] { return timed(library); }, [&] { return timed(reference); });
}

// Each iteration is one ReadByte() on an open port where nothing arrives,
// with read time-out `timeout`. Counters: the mean and worst time over the
// time-out, and the CPU spent per second of waiting.
inline void TimeReadTimeouts(benchmark::State& state, std::chrono::milliseconds timeout) {
  using std::chrono::duration;
  duration<double, std::milli> over_total{0}, over_max{0}, cpu_total{0}, wait_total{0};
  for (auto _ : state) {
    const auto cpu_start = ThreadCpuTime();
    const auto start = Clock::now();
    if (ReadByte() != -1) state.SkipWithError("a byte arrived");
    const duration<double, std::milli> waited = Clock::now() - start;
    cpu_total += ThreadCpuTime() - cpu_start;
    wait_total += waited;
    over_total += waited - timeout;
    over_max = std::max(over_max, waited - timeout);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["over_T_ms"] = over_total.count() / n;
  state.counters["over_T_max_ms"] = over_max.count();
  state.counters["cpu_ms_per_s"] = cpu_total.count() / (wait_total.count() / 1000);
}

}  // namespace bench
