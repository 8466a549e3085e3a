// SPDX-License-Identifier: MIT
#include "trace.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <process.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "printable_text.h"

namespace vardlink::trace {

std::atomic<State> state{State::kUndecided};

namespace {

constexpr char kVariable[] = "VARDLINK_TRACE";

// Guards the start of the trace, taken once per process and by tests: a
// spin lock, which needs no thread runtime (on Windows, the DLL then links
// none; see win32_runtime.cpp).
class StartLock {
 public:
  StartLock() {
    while (taken_.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~StartLock() { taken_.clear(std::memory_order_release); }
  StartLock(const StartLock&) = delete;
  StartLock& operator=(const StartLock&) = delete;

 private:
  static std::atomic_flag taken_;
};
std::atomic_flag StartLock::taken_ = ATOMIC_FLAG_INIT;

#ifdef _WIN32
std::FILE* out = nullptr;

bool Opened() {
  return out != nullptr;
}

// Unbuffered: each line goes out in one write, whatever its length.
bool OpenTarget(const char* target) {
  if (std::strcmp(target, "stderr") == 0) {
    out = stderr;
    return true;
  }
  out = std::fopen(target, "a");
  if (out) std::setvbuf(out, nullptr, _IONBF, 0);
  return out != nullptr;
}

void WriteOut(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), out);
  std::fflush(out);
}

void CloseTarget() {
  if (out && out != stderr) std::fclose(out);
  out = nullptr;
}
#else
// The trace's descriptor, non-blocking: a FIFO with no reader fails the open
// (ENXIO) instead of holding the first call, and one whose reader stalls
// cannot hold the calls for longer than kStallMs.
int out_fd = -1;
bool owned = false;
// A FIFO (or a pipe as standard error) raises SIGPIPE when its reader has
// left; the host must not die of it.
bool guard_sigpipe = false;
// Set once a write failed: the reader left, the disk is full.
std::atomic<bool> broken{false};
constexpr int kStallMs = 1000;

bool Opened() {
  return out_fd >= 0;
}

bool OpenTarget(const char* target) {
  if (std::strcmp(target, "stderr") == 0) {
    out_fd = STDERR_FILENO;
    owned = false;
  } else {
    out_fd = open(target, O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    owned = true;
  }
  if (out_fd < 0) return false;
  struct stat st {};
  guard_sigpipe = fstat(out_fd, &st) != 0 || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
  broken = false;
  return true;
}

// The whole line, waiting at most kStallMs for room each time none is left;
// false when it could not go out.
bool WriteAll(const std::string& line) {
  size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = write(out_fd, line.data() + done, line.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      pollfd room{out_fd, POLLOUT, 0};
      if (poll(&room, 1, kStallMs) <= 0 && errno != EINTR) return false;
    } else if (n == 0 || errno != EINTR) {
      return false;
    }
  }
  return true;
}

// As WriteAll, with SIGPIPE blocked in this thread; a SIGPIPE that the write
// raised is taken back before the mask is restored, one that was pending
// before is left.
bool WriteWithoutSigpipe(const std::string& line) {
  sigset_t pipe_only, previous, pending;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_only, &previous);
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  const bool written = WriteAll(line);
  const int error = errno;
  if (!written && error == EPIPE && !was_pending) {
    const timespec no_wait{};
    while (sigtimedwait(&pipe_only, nullptr, &no_wait) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = error;
  return written;
}

void WriteOut(const std::string& line) {
  if (broken.load(std::memory_order_relaxed)) return;
  const bool written = guard_sigpipe ? WriteWithoutSigpipe(line) : WriteAll(line);
  // Nobody reads on: later lines would only fail or wait again.
  if (!written) broken = true;
}

void CloseTarget() {
  if (out_fd >= 0 && owned) close(out_fd);
  out_fd = -1;
}
#endif

long long MonotonicMicroseconds() {
#ifdef _WIN32
  LARGE_INTEGER frequency;
  LARGE_INTEGER now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  const long long per_second = frequency.QuadPart;
  return now.QuadPart / per_second * 1000000 + now.QuadPart % per_second * 1000000 / per_second;
#else
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::microseconds>(now).count();
#endif
}

long long ProcessId() {
#ifdef _WIN32
  return _getpid();
#else
  return getpid();
#endif
}

// One whole line in one write, flushed: lines of two threads never mix.
void Emit(const char* kind, std::string_view text) {
  if (!Opened()) return;
  const long long us = MonotonicMicroseconds();
  char head[64];
  const int n = std::snprintf(head, sizeof head, "%lld.%06lld %lld %s ", us / 1000000, us % 1000000,
                              ProcessId(), kind);
  std::string line(head, n > 0 ? static_cast<size_t>(n) : 0);
  line.append(text);
  line += '\n';
  WriteOut(line);
}

void Hex(std::string& text, const uint8_t* data, size_t count) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  text.reserve(text.size() + count * 3);
  for (size_t i = 0; i < count; ++i) {
    if (i) text += ' ';
    text += kDigits[data[i] >> 4];
    text += kDigits[data[i] & 0x0F];
  }
}

}  // namespace

std::string Start() {
  StartLock lock;
  if (state.load() != State::kUndecided) return {};
  const char* target = std::getenv(kVariable);
  if (!target || !*target) {
    state = State::kOff;
    return {};
  }
  if (!OpenTarget(target)) {
    state = State::kOff;
    return std::string(kVariable) + ": cannot open " + text::Printable(target) +
           " for appending: " + std::strerror(errno) + "; nothing is traced.";
  }
  state = State::kOn;
  return {};
}

void Call(const char* name, std::initializer_list<Arg> args) {
  std::string text = name;
  text += '(';
  bool first = true;
  for (const Arg& a : args) {
    if (!first) text += ", ";
    first = false;
    text += a.name;
    text += '=';
    text += a.pointer ? (a.value ? "buffer" : "NULL") : std::to_string(a.value);
  }
  text += ')';
  Emit("call", text);
}

void Return(const char* name, long long result) {
  Emit("return", std::string(name) + " = " + std::to_string(result));
}

void ReturnVoid(const char* name) {
  Emit("return", name);
}

void Written(const uint8_t* data, size_t count) {
  std::string text;
  Hex(text, data, count);
  Emit("tx", text);
}

void ReadByte(const uint8_t* byte) {
  std::string text;
  if (byte) {
    Hex(text, byte, 1);
  } else {
    text = "none";
  }
  Emit("rx", text);
}

// Line breaks as \n (a CR dropped), other control characters as text::Printable
// writes them.
void Line(const char* kind, std::string_view text) {
  std::string escaped;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string piece(text.substr(0, end));
    if (!piece.empty() && piece.back() == '\r') piece.pop_back();
    escaped += text::Printable(piece);
    if (end == std::string_view::npos) break;
    escaped += "\\n";
    text.remove_prefix(end + 1);
  }
  Emit(kind, escaped);
}

void Restart() {
  StartLock lock;
  CloseTarget();
  state = State::kUndecided;
}

}  // namespace vardlink::trace
