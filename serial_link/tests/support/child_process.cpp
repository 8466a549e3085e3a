// SPDX-License-Identifier: MIT
#include "child_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "poll_deadline.h"

namespace vardlink::test {
namespace {

// Reads until end of file or `limit`.
std::string ReadAll(int fd, std::chrono::milliseconds limit) {
  // The deadline is fixed once, so the limit covers the whole output and not each chunk.
  const auto deadline = posix::Clock::now() + limit;
  std::string text;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (posix::PollUntil(&p, 1, deadline) <= 0) break;
    char buffer[512];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

// A pipe may take only part of the text, so the loop continues from what was accepted and gives up
// quietly on an error.
void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// Blocks until the child ends. A child ended by a signal gives -1, as does a failed wait.
int Reap(int pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

ChildResult RunInChild(const std::function<std::string()>& body, std::chrono::milliseconds limit) {
  int out[2];
  if (pipe(out) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(out[0]);
    // Rounded up past the limit, 10000 ms giving 11 s, so the child does not linger if the parent
    // dies first.
    alarm(static_cast<unsigned>(limit.count() / 1000 + 1));
    WriteAll(out[1], body());
    // _exit skips the exit handlers and static destructors inherited from the test process.
    _exit(0);
  }
  // While the parent held this end open, ReadAll would never see end of file.
  close(out[1]);
  ChildResult result;
  result.output = ReadAll(out[0], limit);
  close(out[0]);
  kill(pid, SIGKILL);  // no-op when it has exited
  result.exit_code = Reap(pid);
  return result;
}

HoldingChild::HoldingChild(const std::function<std::string()>& setup) {
  int report[2], release[2];
  if (pipe(report) != 0) return;
  if (pipe(release) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    close(report[0]);
    // The child must drop its own copy of the write end, or its read below would not return when
    // the parent closes the other.
    close(release[1]);
    alarm(20);
    WriteAll(report[1], setup() + "\n");
    char c;
    (void)!read(release[0], &c, 1);  // returns at Release() or the parent's end
    _exit(0);
  }
  close(report[1]);
  close(release[0]);
  release_fd_ = release[1];
  const auto deadline = posix::Clock::now() + std::chrono::seconds(10);
  // The child stays alive after reporting, so the newline marks the end of the text instead of end
  // of file.
  while (report_.empty() || report_.back() != '\n') {
    pollfd p{report[0], POLLIN, 0};
    if (posix::PollUntil(&p, 1, deadline) <= 0) break;
    char c;
    if (read(report[0], &c, 1) != 1) break;
    report_ += c;
  }
  if (!report_.empty() && report_.back() == '\n') report_.pop_back();
  close(report[0]);
}

// Closing the pipe ends the child's read, and only then is it safe to wait for it. The reset to -1
// makes a repeated call, such as the destructor's, do nothing.
void HoldingChild::Release() {
  if (release_fd_ >= 0) close(release_fd_);
  release_fd_ = -1;
  if (pid_ > 0) Reap(pid_);
  pid_ = -1;
}

HoldingChild::~HoldingChild() {
  Release();
}

UnmappedComs::UnmappedComs() {
  for (int n = 1; n <= 16; ++n) {
    const std::string name = "VARDLINK_COM" + std::to_string(n);
    setenv(name.c_str(), ("/nonexistent/vardlink-com" + std::to_string(n)).c_str(), 1);
  }
}

UnmappedComs::~UnmappedComs() {
  for (int n = 1; n <= 16; ++n) unsetenv(("VARDLINK_COM" + std::to_string(n)).c_str());
}

}  // namespace vardlink::test
