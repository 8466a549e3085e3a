// SPDX-License-Identifier: MIT
// Runs a piece of a test in a forked child process, for what needs a second
// process (a port held elsewhere) or other credentials.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace vardlink::test {

struct ChildResult {
  int exit_code = -1;  // -1 when the child did not exit normally in time
  std::string output;  // what the child reported
};

// Runs `body` in a child; its returned text comes back as `output`. The child
// is killed after `limit`.
ChildResult RunInChild(const std::function<std::string()>& body,
                       std::chrono::milliseconds limit = std::chrono::seconds(10));

// A child that runs `setup`, reports its text, then waits until Release() or
// destruction before it exits: for a port held by another process.
class HoldingChild {
 public:
  explicit HoldingChild(const std::function<std::string()>& setup);
  ~HoldingChild();
  HoldingChild(const HoldingChild&) = delete;
  HoldingChild& operator=(const HoldingChild&) = delete;

  // The text `setup` returned ("" if the child failed to report in time).
  const std::string& Report() const { return report_; }
  void Release();

 private:
  int pid_ = -1;
  int release_fd_ = -1;
  std::string report_;
};

// Points every VARDLINK_COMn at a path that does not exist, so that a port a
// test did not map can never reach a real device; restores on destruction.
class UnmappedComs {
 public:
  UnmappedComs();
  ~UnmappedComs();
  UnmappedComs(const UnmappedComs&) = delete;
  UnmappedComs& operator=(const UnmappedComs&) = delete;
};

}  // namespace vardlink::test
