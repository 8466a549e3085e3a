// SPDX-License-Identifier: MIT
// Time from start to the first shown window and peak memory of Skarnel, side
// by side with a bare Qt window of the same size, in the same run.
// Usage: skarnel_startup_bench [RUNS]   (default 15 runs of each, alternating)
// A third row shows the bare window with one line of text, which pays the
// font system's start as any window with text does.
// Uses the X display in DISPLAY, or the offscreen platform when there is none.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
  double to_shown_ms;   // from spawning to the window's first paint, seen from outside
  double in_main_ms;    // from main() to the first paint, as the program measures it
  double peak_rss_mib;  // maximum resident set size
};

std::vector<std::string> ChildEnvironment() {
  std::vector<std::string> env;
  for (char** each = environ; *each; ++each) env.emplace_back(*each);
  env.emplace_back("SKARNEL_QUIT_WHEN_SHOWN=1");
  if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
    env.emplace_back("QT_QPA_PLATFORM=offscreen");
  }
  return env;
}

// Reads the child's output until its "shown" line; false on time-out or end.
bool AwaitShown(int fd, double& in_main_ms) {
  std::string output;
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < deadline) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    char buffer[256];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) return false;
    output.append(buffer, static_cast<std::size_t>(got));
    const auto at = output.find("shown ");
    if (at != std::string::npos && output.find('\n', at) != std::string::npos) {
      in_main_ms = std::strtod(output.c_str() + at + 6, nullptr);
      return true;
    }
  }
  return false;
}

std::optional<Run> RunOnce(const char* program, const std::vector<std::string>& env) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  std::vector<char*> envp;
  for (const std::string& each : env) envp.push_back(const_cast<char*>(each.c_str()));
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(program), nullptr};

  pid_t pid = 0;
  const auto start = Clock::now();
  const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return std::nullopt;
  }
  Run run{};
  const bool shown = AwaitShown(out[0], run.in_main_ms);
  run.to_shown_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (!shown) kill(pid, SIGKILL);
  close(out[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (!shown || !WIFEXITED(status)) return std::nullopt;
  run.peak_rss_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
  return run;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Summary {
  double median_ms, min_ms, median_in_main_ms, median_rss_mib;
};

Summary Summarise(const std::vector<Run>& runs) {
  std::vector<double> ms, in_main, rss;
  for (const Run& run : runs) {
    ms.push_back(run.to_shown_ms);
    in_main.push_back(run.in_main_ms);
    rss.push_back(run.peak_rss_mib);
  }
  return {Median(ms), *std::min_element(ms.begin(), ms.end()), Median(in_main), Median(rss)};
}

void PrintRow(const char* name, const Summary& s) {
  std::printf("%-18s %10.1f %10.1f %12.1f %12.1f\n", name, s.median_ms, s.min_ms,
              s.median_in_main_ms, s.median_rss_mib);
}

}  // namespace

int main(int argc, char* argv[]) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const std::vector<std::string> env = ChildEnvironment();
  std::vector<std::string> captioned = env;
  captioned.emplace_back("BARE_WINDOW_CAPTION=Open COM");
  struct Program {
    const char* name;
    const char* path;
    const std::vector<std::string>* env;
    std::vector<Run> runs;
  } programs[] = {{"bare Qt window", BARE_WINDOW_PROGRAM, &env, {}},
                  {"bare + 1 caption", BARE_WINDOW_PROGRAM, &captioned, {}},
                  {"skarnel", SKARNEL_PROGRAM, &env, {}}};
  for (int round = -1; round < runs; ++round) {  // round -1 warms the caches
    for (Program& program : programs) {
      const std::optional<Run> run = RunOnce(program.path, *program.env);
      if (!run) {
        std::fprintf(stderr, "%s did not show its window\n", program.path);
        return 1;
      }
      if (round >= 0) program.runs.push_back(*run);
    }
  }
  const char* platform = std::getenv("DISPLAY") ? "X display" : "offscreen";
  std::printf("start-up to first shown window, %d runs each (%s)\n", runs, platform);
  std::printf("%-18s %10s %10s %12s %12s\n", "", "median ms", "min ms", "in-main ms",
              "peak RSS MiB");
  Summary summaries[3];
  for (int i = 0; i < 3; ++i) {
    summaries[i] = Summarise(programs[i].runs);
    PrintRow(programs[i].name, summaries[i]);
  }
  const Summary& skarnel = summaries[2];
  for (int i = 0; i < 2; ++i) {
    const Summary& base = summaries[i];
    std::printf("%-18s %10.2f %10.2f %12.2f %12.2f\n",
                i == 0 ? "skarnel / bare" : "skarnel / caption", skarnel.median_ms / base.median_ms,
                skarnel.min_ms / base.min_ms, skarnel.median_in_main_ms / base.median_in_main_ms,
                skarnel.median_rss_mib / base.median_rss_mib);
  }
  std::printf("target: at most 1.30 times the bare window's time and memory\n");
  return 0;
}
