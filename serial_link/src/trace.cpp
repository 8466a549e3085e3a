// SPDX-License-Identifier: MIT
#include "trace.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>

#include <chrono>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "messages.h"

namespace vardlink::trace {

// Writes a time-stamped text trace of calls, results and bytes to standard error or to a file that
// an environment variable names. Start decides under a lock whether tracing is on and opens the
// target; later calls return that decision. The reporting functions build their text and pass it
// to Emit, which drops it while no stream is open. Restart closes the stream and leaves the
// decision to be made again.
std::atomic<State> state{State::kUndecided};

namespace {

constexpr char kVariable[] = "VARDLINK_TRACE";

// Guards the start of the trace, taken once per process and by tests: a
// spin lock, which needs no thread runtime (on Windows, the DLL then links
// none; see win32_runtime.cpp).
class StartLock {
 public:
  StartLock() {
    // Acquire pairs with the destructor's release, so the next holder sees what the last one wrote
    // to `out` and `state`.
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

std::FILE* out = nullptr;

long long MonotonicMicroseconds() {
#ifdef _WIN32
  LARGE_INTEGER frequency;
  LARGE_INTEGER now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  const long long per_second = frequency.QuadPart;
  // Whole seconds and the remainder are scaled apart, because multiplying the full count by
  // 1000000 could overflow. At 10000000 ticks per second, 25000000 ticks give 2000000 + 500000 =
  // 2500000.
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
  std::FILE* file = out;
  if (!file) return;
  const long long us = MonotonicMicroseconds();
  // The zero-padded fraction keeps six digits: 2000015 microseconds print as 2.000015.
  char head[64];
  const int n = std::snprintf(head, sizeof head, "%lld.%06lld %lld %s ", us / 1000000, us % 1000000,
                              ProcessId(), kind);
  std::string line(head, n > 0 ? static_cast<size_t>(n) : 0);
  line.append(text);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), file);
  std::fflush(file);
}

// Appends to `text`, with spaces between bytes only: 0x0A, 0xFF gives "0A FF".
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

bool Start() {
  std::string problem;
  {
    StartLock lock;
    const State decided = state.load();
    // A thread that waited for the lock finds the decision made and must not open the target a
    // second time.
    if (decided != State::kUndecided) return decided == State::kOn;
    const char* target = std::getenv(kVariable);
    if (!target || !*target) {
      state = State::kOff;
      return false;
    }
    if (std::strcmp(target, "stderr") == 0) {
      out = stderr;
    } else {
      out = std::fopen(target, "a");
      // Unbuffered: each line goes out in one write(), whatever its length.
      if (out) std::setvbuf(out, nullptr, _IONBF, 0);
      if (!out) {
        problem = std::string(kVariable) + ": cannot open " + target +
                  " for appending: " + std::strerror(errno) + "; nothing is traced.";
      }
    }
    // Stored after `out` is set, so a thread that reads kOn finds the stream ready.
    state = out ? State::kOn : State::kOff;
  }
  // Shown once the lock is released: it is not recursive, and a message path that came back to
  // Start would spin for ever.
  if (!problem.empty()) ShowError(problem);
  return state == State::kOn;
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
    // A pointer shows only whether it is null, not its address.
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

void Line(const char* kind, std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    // An entry must stay on one line, so "a\r\nb" is written with a visible \n between the letters
    // and the carriage return dropped.
    if (c == '\n') {
      escaped += "\\n";
    } else if (c != '\r') {
      escaped += c;
    }
  }
  Emit(kind, escaped);
}

void Restart() {
  StartLock lock;
  // Standard error belongs to the whole process and stays open.
  if (out && out != stderr) std::fclose(out);
  out = nullptr;
  state = State::kUndecided;
}

}  // namespace vardlink::trace
