// SPDX-License-Identifier: MIT
// A network port (rfc2217:// through ser2net on the loopback) against bare
// socket calls on the same connection, and its read time-out's accuracy; and
// its waits against a scripted server that never stops sending, beside a bare
// wait of the same length.
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "bench_line.h"
#include "paired_timing.h"
#include "presenter_recorder.h"
#include "pty_peer.h"
#include "scripted_com_server.h"
#include "ser2net_server.h"
#include "vardlink.h"

namespace bench {
namespace {

using namespace std::chrono;
using vardlink::test::ScriptedComServer;
using vardlink::test::Ser2netServer;

constexpr int kBatch = 16;

// COM1 as rfc2217:// to a ser2net serving a pseudo-terminal, set up, with a
// thread that reads everything that reaches the terminal.
class NetLine {
 public:
  explicit NetLine(int32_t read_timeout_ms = 1000) {
    if (Ser2netServer::Program().empty()) return;
    server_ = std::make_unique<Ser2netServer>(peer_.TerminalPath(), Ser2netServer::Mode::kRfc2217);
    setenv("VARDLINK_COM1", server_->Url().c_str(), 1);
    handle_ = OpenCom232(0);
    if (handle_ < 3 || SetupCom232(115200, 8, 1, 0, read_timeout_ms) != 1) handle_ = -1;
  }
  ~NetLine() {
    StopDraining();
    CloseCom232();
  }
  bool Ok(benchmark::State& state) const {
    if (handle_ < 0) state.SkipWithError("no ser2net, or COM1 does not open through it");
    return handle_ >= 0;
  }
  int Fd() const { return handle_; }
  vardlink::test::PtyPeer& Peer() { return peer_; }

  void StartDraining() {
    drainer_ = std::thread([this] {
      uint8_t buffer[65536];
      while (!stop_) {
        pollfd p{peer_.MasterFd(), POLLIN, 0};
        if (poll(&p, 1, 20) != 1) continue;
        const ssize_t n = read(peer_.MasterFd(), buffer, sizeof buffer);
        if (n > 0) received_ += static_cast<uint64_t>(n);
      }
    });
  }
  // Waits (at most two seconds) until `total` bytes have reached the terminal.
  void WaitReceived(uint64_t total) const {
    const auto limit = Clock::now() + seconds(2);
    while (received_ < total && Clock::now() < limit) std::this_thread::yield();
  }
  void StopDraining() {
    stop_ = true;
    if (drainer_.joinable()) drainer_.join();
  }

 private:
  vardlink::test::PtyPeer peer_{1};
  std::unique_ptr<Ser2netServer> server_;
  int32_t handle_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> received_{0};
  std::thread drainer_;
};

void BM_NetSendString(benchmark::State& state) {
  NetLine line;
  if (!line.Ok(state)) return;
  line.StartDraining();
  const std::vector<uint8_t> data(static_cast<size_t>(state.range(0)), 0x5A);
  const auto count = static_cast<int32_t>(data.size());
  const int fd = line.Fd();
  // Each pair starts on an empty line, so that neither side meets the other's
  // bytes still on their way through the server.
  uint64_t sent = 0;
  RunPaired(
      state, kBatch,
      [&] {
        line.WaitReceived(sent);
        sent += 2 * kBatch * data.size();
      },
      [&] { SendString(data.data(), count); }, [&] { WriteAll(fd, data.data(), data.size()); });
  state.SetBytesProcessed(state.iterations() * kBatch * count);
}
BENCHMARK(BM_NetSendString)->Arg(1)->Arg(64)->Arg(4096)->UseManualTime()->Iterations(5000);

// Bytes already on their way when the reads start: each side gets its own
// batch, as the library keeps what one receive brings.
void BM_NetReadByteWaiting(benchmark::State& state) {
  NetLine line;
  if (!line.Ok(state)) return;
  const int fd = line.Fd();
  const std::vector<uint8_t> bytes(kBatch, 0x7E);
  const auto batch = [&](auto& read_one) {
    line.Peer().Write(bytes);
    if (!WaitReadable(fd, kBatch)) state.SkipWithError("peer bytes did not arrive");
    const auto start = Clock::now();
    for (int i = 0; i < kBatch; ++i) read_one();
    return duration<double>(Clock::now() - start);
  };
  const auto library = [] { benchmark::DoNotOptimize(ReadByte()); };
  const auto reference = [&] {
    pollfd p{fd, POLLIN, 0};
    uint8_t byte;
    if (poll(&p, 1, 1000) == 1) benchmark::DoNotOptimize(read(fd, &byte, 1));
  };
  RunPairedBatches(
      state, kBatch, NoPreparation, [&] { return batch(library); },
      [&] { return batch(reference); });
}
BENCHMARK(BM_NetReadByteWaiting)->UseManualTime()->Iterations(2000);

// A read with nothing arriving over the network port: how far past T it
// returns, and the CPU the wait uses.
void BM_NetReadByteTimeout(benchmark::State& state) {
  const auto timeout = milliseconds(state.range(0));
  NetLine line(static_cast<int32_t>(timeout.count()));
  if (!line.Ok(state)) return;
  TimeReadTimeouts(state, timeout);
}
BENCHMARK(BM_NetReadByteTimeout)
    ->Arg(100)
    ->Arg(1000)
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The peak resident size so far, in KiB.
long PeakRssKib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// One wait of the port against a server that never stops sending: the call,
// and what comes before it untimed (the open, a set-up).
struct StreamedWait {
  const char* name;
  ScriptedComServer::Script script;
  std::function<void()> before;
  std::function<void()> call;
};

const std::vector<uint8_t> kStreamData = {0x55, 0xAA};
const std::vector<uint8_t> kStreamNops = {255, 241};

const StreamedWait kStreamedWaits[] = {
    {"open, Telnet commands and no greeting",
     {.stream = kStreamNops},
     [] {},
     [] { OpenCom232(0); }},
    {"set-up unanswered, Telnet commands",
     {ScriptedComServer::AgreeingGreeting(), nullptr, kStreamNops},
     [] { OpenCom232(0); },
     [] { SetupCom232(9600, 8, 1, 0, 100); }},
    {"purge unanswered, data",
     {ScriptedComServer::AgreeingGreeting(), nullptr, kStreamData},
     [] { OpenCom232(0); },
     [] { EmptyCom232(); }},
    {"station call, its purge unanswered, data",
     {ScriptedComServer::AgreeingGreeting(), nullptr, kStreamData},
     [] { OpenCom232(16); },
     [] { RS485_CallECR(1); }},
    {"1000 ms read, Telnet commands",
     {ScriptedComServer::AgreeingGreeting(), ScriptedComServer::Echo, kStreamNops, 5},
     [] {
       OpenCom232(0);
       SetupCom232(9600, 8, 1, 0, 1000);
     },
     [] { ReadByte(); }},
};

// Each of the port's 1-second waits under an endless stream, beside a bare
// 1-second poll() on a silent socket; rss_growth_kib is how far the process's
// peak resident size rose over the run.
void BM_NetWaitUnderStream(benchmark::State& state) {
  const StreamedWait& wait = kStreamedWaits[state.range(0)];
  state.SetLabel(wait.name);
  vardlink::test::PresenterRecorder presenter;  // the failed open's message
  int silent[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, silent) != 0) {
    state.SkipWithError("no socket pair");
    return;
  }
  std::unique_ptr<ScriptedComServer> server;
  const long rss_before = PeakRssKib();
  RunPaired(
      state, 1,
      [&] {
        CloseCom232();
        server.reset();
        server = std::make_unique<ScriptedComServer>(wait.script);
        setenv("VARDLINK_COM1", server->Url().c_str(), 1);
        wait.before();
      },
      wait.call,
      [&] {
        pollfd p{silent[0], POLLIN, 0};
        benchmark::DoNotOptimize(poll(&p, 1, 1000));
      });
  CloseCom232();
  server.reset();
  close(silent[0]);
  close(silent[1]);
  state.counters["rss_growth_kib"] = static_cast<double>(PeakRssKib() - rss_before);
}
BENCHMARK(BM_NetWaitUnderStream)
    ->DenseRange(0, 4)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench
