// SPDX-License-Identifier: MIT
// SIGINT, SIGTERM and SIGHUP make a descriptor readable instead of ending the
// program, so that it ends through its own clean-up: the log written out, the
// link and its lock removed, the exit status 0.
#pragma once

namespace run_control {

class StopSignals {
 public:
  // Installs the handlers; Fd() is -1 when that failed. One at a time.
  StopSignals();
  // From then on the signals are taken and do nothing.
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Non-blocking; readable once a stop signal arrived.
  int Fd() const;
};

}  // namespace run_control
