// SPDX-License-Identifier: MIT
// Library call and bare system call measured side by side: alternating
// batches in one benchmark, so both see the same machine state.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

#include "bench_line.h"

namespace bench {

// Each iteration runs `prepare` (untimed), then `batch` library calls and
// `batch` reference calls, in an order that swaps every iteration. The
// benchmark's time is the library's per call; the counters give both per
// call in microseconds and their ratio.
template <typename Prepare, typename Library, typename Reference>
void RunPaired(benchmark::State& state, int batch, Prepare prepare, Library library,
               Reference reference) {
  using std::chrono::duration;
  duration<double> library_total{0}, reference_total{0};
  const auto timed = [batch](auto& call) {
    const auto start = Clock::now();
    for (int i = 0; i < batch; ++i) call();
    return duration<double>(Clock::now() - start);
  };
  bool library_first = true;
  for (auto _ : state) {
    prepare();
    duration<double> lib, ref;
    if (library_first) {
      lib = timed(library);
      ref = timed(reference);
    } else {
      ref = timed(reference);
      lib = timed(library);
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

}  // namespace bench
