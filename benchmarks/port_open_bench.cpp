// SPDX-License-Identifier: MIT
// What an open costs beside a bare open() of the same pseudo-terminal, with
// the machine's processes as they are and with sleeping children added up to
// about 300 and 3,000 processes: the refusal of a session's terminal must not
// grow with them. BM_SessionScan shows the fallback scan of /proc alone.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdio>
#include <vector>

#include "paired_timing.h"
#include "posix_session.h"
#include "pty_peer.h"
#include "vardlink.h"

namespace bench {
namespace {

constexpr int kBatch = 8;

int CountProcesses() {
  int count = 0;
  DIR* proc = opendir("/proc");
  if (!proc) return 0;
  while (const dirent* entry = readdir(proc)) {
    if (std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) ++count;
  }
  closedir(proc);
  return count;
}

// Sleeping children that bring the machine to `total` processes (none when
// it has as many already); killed and reaped at the end.
class SleepingChildren {
 public:
  explicit SleepingChildren(int total) {
    for (int missing = total - CountProcesses(); missing > 0; --missing) {
      const pid_t pid = fork();
      if (pid == 0) {
        for (;;) pause();
      }
      if (pid < 0) break;
      children_.push_back(pid);
    }
  }
  ~SleepingChildren() {
    for (const pid_t pid : children_) kill(pid, SIGKILL);
    for (const pid_t pid : children_) waitpid(pid, nullptr, 0);
  }
  SleepingChildren(const SleepingChildren&) = delete;
  SleepingChildren& operator=(const SleepingChildren&) = delete;

 private:
  std::vector<pid_t> children_;
};

int BareOpen(const std::string& path) {
  return open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

// range(0): the number of processes to run with (0: as the machine is).
// OpenCom232 and CloseCom232 beside open() and close().
void BM_OpenCom232(benchmark::State& state) {
  SleepingChildren children(static_cast<int>(state.range(0)));
  vardlink::test::PtyPeer peer(1);
  const std::string path = peer.TerminalPath();
  RunPaired(
      state, kBatch, [] {},
      [] {
        if (OpenCom232(0) < 3) std::abort();
        CloseCom232();
      },
      [&] { close(BareOpen(path)); });
  state.counters["processes"] = CountProcesses();
}
BENCHMARK(BM_OpenCom232)->Arg(0)->Arg(300)->Arg(3000)->UseManualTime()->Iterations(300);

// The scan of session leaders under /proc that the check falls back on where
// the kernel cannot be asked, beside a bare open() and close().
void BM_SessionScan(benchmark::State& state) {
  SleepingChildren children(static_cast<int>(state.range(0)));
  vardlink::test::PtyPeer peer(1);
  const std::string path = peer.TerminalPath();
  struct stat terminal {};
  stat(path.c_str(), &terminal);
  RunPaired(
      state, kBatch, [] {},
      [&] {
        if (vardlink::posix::SessionLeaderHas(terminal.st_rdev)) std::abort();
      },
      [&] { close(BareOpen(path)); });
  state.counters["processes"] = CountProcesses();
}
BENCHMARK(BM_SessionScan)->Arg(0)->Arg(300)->Arg(3000)->UseManualTime()->Iterations(100);

}  // namespace
}  // namespace bench

BENCHMARK_MAIN();
