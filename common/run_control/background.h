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
  // thread is started.
  bool Begin(bool background, std::string& error);

  // Writes this process's id to `path` unless that is empty; false and a
  // message naming the file when it cannot.
  bool WritePidFile(const std::string& path, std::string& error);

  // The program is ready: standard output is flushed and, in the background,
  // standard input (and standard output unless `keep_output`) becomes
  // /dev/null, and the caller returns.
  void Ready(bool keep_output);

 private:
  int ready_fd_ = -1;
  std::string pid_file_;
};

}  // namespace run_control
