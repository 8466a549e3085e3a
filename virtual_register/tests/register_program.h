// SPDX-License-Identifier: MIT
// vardlink-register run as a child process, for tests that drive it through
// the library.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace vregister::test {

struct ProgramRun {
  int exit_code = -1;  // -1 when it did not exit by itself in time
  std::string out, err;
};

// Runs the program to its end (killed after 10 s). Without `capture_err` it
// writes to the test's standard error (a program left in the background
// keeps that open).
ProgramRun RunProgram(const std::vector<std::string>& args, bool capture_err = true);

// A register that runs while the object lives; COM1 (VARDLINK_COM1) points at
// its terminal.
class RegisterProgram {
 public:
  explicit RegisterProgram(const std::vector<std::string>& args);
  ~RegisterProgram();
  RegisterProgram(const RegisterProgram&) = delete;
  RegisterProgram& operator=(const RegisterProgram&) = delete;

  // The terminal path it printed, "" when it failed to start.
  const std::string& Terminal() const { return terminal_; }
  // Ends it with the signal (once); its exit code, -1 when it did not end
  // in time.
  int Stop(int signal = SIGTERM);

 private:
  pid_t pid_ = -1;
  int out_fd_ = -1;
  int exit_code_ = -1;
  std::string terminal_;
};

// A file in a fresh temporary folder, removed with it.
class TempFile {
 public:
  explicit TempFile(const std::string& content = "");
  ~TempFile();
  const std::string& Path() const { return path_; }
  std::string Read() const;

 private:
  std::string dir_, path_;
};

}  // namespace vregister::test
