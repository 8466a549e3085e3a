// SPDX-License-Identifier: MIT
#include "register_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

// Handed to posix_spawn so that the child runs in the test's own environment.
extern char** environ;

namespace vregister::test {
namespace {

using Clock = std::chrono::steady_clock;

// Captures standard error into `err_fd` unless it is null: then the child
// writes to the test's own (sanitizer reports included).
pid_t Spawn(const std::vector<std::string>& args, int& out_fd, int* err_fd) {
  int out[2], err[2] = {-1, -1};
  // Close-on-exec keeps these descriptors out of other children, where an inherited write end
  // would hold off the end of file. The copies made by dup2 as 1 and 2 stay open in the child.
  if (pipe2(out, O_CLOEXEC) != 0 || (err_fd && pipe2(err, O_CLOEXEC) != 0)) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  if (err_fd) posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::vector<char*> argv{const_cast<char*>(VREGISTER_PROGRAM)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, VREGISTER_PROGRAM, &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its write end, or reading would not reach end of file when the child
  // exits.
  close(out[1]);
  out_fd = out[0];
  if (err_fd) {
    close(err[1]);
    *err_fd = err[0];
  }
  return pid;
}

// Reads `fd` until `done` says so, end of file or the deadline.
template <typename Done>
std::string ReadUntil(int fd, Clock::time_point deadline, Done done) {
  std::string text;
  while (!done(text)) {
    // Worked out anew in each round, so that a child writing in small pieces cannot stretch the
    // deadline.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) break;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

// Gives the exit code, or -1 for a child that a signal ended or that had to be killed. The second
// waitpid blocks, so the killed child is collected too.
int Reap(pid_t pid, Clock::time_point deadline) {
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

ProgramRun RunProgram(const std::vector<std::string>& args, bool capture_err) {
  int out_fd = -1, err_fd = -1;
  ProgramRun run;
  const pid_t pid = Spawn(args, out_fd, capture_err ? &err_fd : nullptr);
  if (pid < 0) return run;
  // One deadline covers both reads and the wait for the exit.
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  auto never = [](const std::string&) { return false; };
  run.out = ReadUntil(out_fd, deadline, never);
  close(out_fd);
  if (capture_err) {
    run.err = ReadUntil(err_fd, deadline, never);
    close(err_fd);
  }
  run.exit_code = Reap(pid, deadline);
  return run;
}

// Blocks until the first output line, the terminal path, has arrived. The pipe stays open until
// Stop().
RegisterProgram::RegisterProgram(const std::vector<std::string>& args) {
  pid_ = Spawn(args, out_fd_, nullptr);
  if (pid_ < 0) return;
  const std::string first = ReadUntil(out_fd_, Clock::now() + std::chrono::seconds(10),
                                      [](const std::string& t) { return t.find('\n') != t.npos; });
  if (const size_t end = first.find('\n'); end != std::string::npos)
    terminal_ = first.substr(0, end);
  // When no line came, COM1 points at a path that does not exist, so a test cannot reach a real
  // port by mistake.
  setenv("VARDLINK_COM1", terminal_.empty() ? "/nonexistent/register" : terminal_.c_str(), 1);
}

RegisterProgram::~RegisterProgram() {
  Stop();
  unsetenv("VARDLINK_COM1");
}

int RegisterProgram::Stop(int signal) {
  if (pid_ < 0) return exit_code_;
  kill(pid_, signal);
  exit_code_ = Reap(pid_, Clock::now() + std::chrono::seconds(5));
  // Marks the child as collected: a later Stop() returns the stored code and signals no process
  // that has since got the same number.
  pid_ = -1;
  close(out_fd_);
  return exit_code_;
}

TempFile::TempFile(const std::string& content) {
  // mkdtemp writes the folder's name over the X's, so this has to be a writable array.
  char pattern[] = "/tmp/vregister-test-XXXXXX";
  if (mkdtemp(pattern)) dir_ = pattern;
  path_ = dir_ + "/file";
  // The temporary stream closes at the end of the statement, so a program started next finds the
  // whole content.
  std::ofstream(path_) << content;
}

TempFile::~TempFile() {
  unlink(path_.c_str());
  // Removes the folder only when empty, so files placed beside this one must be gone by now.
  rmdir(dir_.c_str());
}

// Opens the file afresh on each call and so sees what a running program has added; a missing file
// gives "".
std::string TempFile::Read() const {
  std::ifstream in(path_);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace vregister::test
