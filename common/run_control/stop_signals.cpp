// SPDX-License-Identifier: MIT
#include "stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace run_control {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
int read_fd = -1;
volatile sig_atomic_t write_fd = -1;

void OnStopSignal(int) {
  const char byte = 0;
  [[maybe_unused]] const ssize_t n = write(write_fd, &byte, 1);
}

}  // namespace

StopSignals::StopSignals() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  read_fd = fds[0];
  write_fd = fds[1];
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int sig : kStopSignals) sigaction(sig, &action, nullptr);
}

StopSignals::~StopSignals() {
  // The handlers stay and do nothing from now on: a signal during the rest
  // of the clean-up neither ends the program half-way nor wakes anything.
  const int fd = write_fd;
  write_fd = -1;
  if (fd >= 0) close(fd);
  if (read_fd >= 0) close(read_fd);
  read_fd = -1;
}

int StopSignals::Fd() const {
  return read_fd;
}

}  // namespace run_control
