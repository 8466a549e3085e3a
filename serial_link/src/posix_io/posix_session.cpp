// SPDX-License-Identifier: MIT
#include "posix_session.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace vardlink::posix {
namespace {

// Fields after the command name up to tty_nr: state, ppid, pgrp, session.
constexpr int kFieldsBeforeTtyNr = 4;
// Enough of a stat line to hold tty_nr: the command name is at most 15 bytes.
constexpr size_t kStatPrefix = 256;

std::string_view SkipSpaces(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

// The start of the stat line of `pid` in the /proc folder `proc`, or "" when
// it is gone.
std::string ReadStatPrefix(int proc, const char* pid) {
  const std::string path = std::string(pid) + "/stat";
  const int fd = openat(proc, path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text(kStatPrefix, '\0');
  const ssize_t n = read(fd, text.data(), text.size());
  close(fd);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

constexpr int kProbeFree = 0;
constexpr int kProbeHeld = 1;
constexpr int kProbeFailed = 2;

// The probe's child. It shares the caller's memory (CLONE_VM) while the
// caller waits, so it makes bare system calls only, uninstrumented.
__attribute__((no_sanitize("address", "thread", "undefined"))) int ProbeChild(void* argument) {
  const long fd = *static_cast<const int*>(argument);
  if (syscall(SYS_setsid) < 0) return kProbeFailed;
  if (syscall(SYS_ioctl, fd, TIOCSCTTY, 0L) != 0) return errno == EPERM ? kProbeHeld : kProbeFailed;
  // Given back at once: a session leader that ends holding a terminal hangs
  // it up for everyone who has it open.
  if (syscall(SYS_ioctl, fd, TIOCNOTTY) != 0) return kProbeFailed;
  return kProbeFree;
}

#if defined(__SANITIZE_THREAD__)
#define VARDLINK_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VARDLINK_THREAD_SANITIZER 1
#endif
#endif
#ifdef VARDLINK_THREAD_SANITIZER
// ThreadSanitizer still hooks the child's entry and exit, which in shared
// memory would change the waiting thread's record: the child gets a copy.
constexpr int kShareMemory = 0;
#else
constexpr int kShareMemory = CLONE_VM;
#endif

// The probe child's stack: probes take turns.
std::mutex probe_mutex;
alignas(64) char probe_stack[16 * 1024];

}  // namespace

Holder ProbeSessions(int fd) {
  std::lock_guard<std::mutex> lock(probe_mutex);
  int argument = fd;
  // Every signal blocked in the child (it inherits the mask): the terminal's
  // SIGINT, SIGHUP or SIGTSTP while it is the child's must not end it early.
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  // No exit signal: the host's SIGCHLD handler never sees this child, and only
  // a wait with __WCLONE reaps it. CLONE_VFORK: it has ended when clone
  // returns.
  const int saved_errno = errno;
  const pid_t child =
      clone(ProbeChild, probe_stack + sizeof probe_stack, kShareMemory | CLONE_VFORK, &argument);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (child < 0) {
    errno = saved_errno;
    return Holder::kUnknown;
  }
  int status = 0;
  pid_t reaped;
  while ((reaped = waitpid(child, &status, __WCLONE)) < 0 && errno == EINTR) {
  }
  errno = saved_errno;
  if (reaped != child || !WIFEXITED(status)) return Holder::kUnknown;
  switch (WEXITSTATUS(status)) {
    case kProbeFree:
      return Holder::kNone;
    case kProbeHeld:
      return Holder::kSession;
    default:
      return Holder::kUnknown;
  }
}

dev_t TerminalDevice(int fd) {
  unsigned int encoded = 0;
  if (ioctl(fd, TIOCGDEV, &encoded) == 0) {
    return makedev((encoded & 0xFFF00u) >> 8, (encoded & 0xFFu) | ((encoded >> 12) & 0xFFF00u));
  }
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) ? st.st_rdev : 0;
}

std::optional<unsigned long> TtyNrField(std::string_view stat_line) {
  const size_t name_end = stat_line.rfind(')');
  if (name_end == std::string_view::npos) return std::nullopt;
  std::string_view rest = stat_line.substr(name_end + 1);
  for (int i = 0; i < kFieldsBeforeTtyNr; ++i) {
    rest = SkipSpaces(rest);
    const size_t end = rest.find(' ');
    if (end == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(end);
  }
  rest = SkipSpaces(rest);
  long value = 0;  // printed as a signed int
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  if (error != std::errc() || end == rest.data()) return std::nullopt;
  return static_cast<unsigned long>(static_cast<unsigned int>(value));
}

unsigned long TtyNrEncoding(dev_t device) {
  const unsigned long major_number = major(device);
  const unsigned long minor_number = minor(device);
  return (minor_number & 0xFFu) | (major_number << 8) | ((minor_number & ~0xFFul) << 12);
}

bool SessionLeaderHas(dev_t device, const char* proc_root) {
  const unsigned long wanted = TtyNrEncoding(device);
  if (wanted == 0) return false;  // tty_nr 0 means no controlling terminal
  DIR* processes = opendir(proc_root);
  if (!processes) return false;
  const int proc = dirfd(processes);
  bool found = false;
  while (!found) {
    const dirent* entry = readdir(processes);
    if (!entry) break;
    const char* name = entry->d_name;
    if (!std::isdigit(static_cast<unsigned char>(name[0]))) continue;
    // One system call tells a leader; kernel threads are in session 0.
    const pid_t pid = static_cast<pid_t>(std::strtol(name, nullptr, 10));
    if (getsid(pid) != pid) continue;
    found = TtyNrField(ReadStatPrefix(proc, name)) == wanted;
  }
  closedir(processes);
  return found;
}

bool ProbeTellsAFreeTerminal() {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return false;
  bool free = false;
  char name[64];
  if (grantpt(master) == 0 && unlockpt(master) == 0 && ptsname_r(master, name, sizeof name) == 0) {
    const int terminal = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (terminal >= 0) {
      free = ProbeSessions(terminal) == Holder::kNone;
      close(terminal);
    }
  }
  close(master);
  return free;
}

bool IsControllingTerminal(int fd) {
  pid_t session = 0;
  if (ioctl(fd, TIOCGSID, &session) == 0) return true;  // the caller's own terminal
  const int saved_errno = errno;
  Holder holder = ProbeSessions(fd);
  // A sandbox that refuses TIOCSCTTY itself answers EPERM for every terminal:
  // a refusal is trusted only once the probe finds a new terminal free.
  if (holder == Holder::kSession && !ProbeTellsAFreeTerminal()) holder = Holder::kUnknown;
  errno = saved_errno;
  if (holder != Holder::kUnknown) return holder == Holder::kSession;
  return SessionLeaderHas(TerminalDevice(fd));
}

}  // namespace vardlink::posix
