// SPDX-License-Identifier: MIT
// --background and --pid-file: a stand-in started in the background returns
// to its caller only once its terminal and link are ready, so that the next
// command of a script finds them.
#pragma once

#include <string>

namespace run_control {

class Launch {
 public:
  Launch() = default;
  // Removes the pid file if it still names this process.
  ~Launch();
  Launch(const Launch&) = delete;
  Launch& operator=(const Launch&) = delete;

  // With `background`, forks: the calling process waits until the child calls
  // Ready() and then exits with 0, or exits with the child's status when the
  // child ended before that (its messages are on the same standard error).
  // Returns in the child, or at once without `background`. Call it before any
  // thread is started. Then writes this process's id to `pid_file` unless
  // that is empty; false and a message naming the file when it cannot.
  bool Begin(bool background, const std::string& pid_file, std::string& error);

  // The program is ready: standard output is flushed and, in the background,
  // standard input (and standard output unless `keep_output`) becomes
  // /dev/null, and the caller returns.
  void Ready(bool keep_output);

 private:
  int ready_fd_ = -1;
  std::string pid_file_;
};

}  // namespace run_control
