// SPDX-License-Identifier: MIT
// The integrator's trace: with VARDLINK_TRACE=FILE (or =stderr), every
// exported call, every byte written and read and every message shown is
// appended to FILE, one line each, flushed per line:
//
//   SECONDS PID KIND TEXT
//
// SECONDS is a monotonic clock with microseconds, PID the process. KIND is
// `call` (name and arguments, on entry), `return` (name and result), `tx`
// (bytes a write accepted, hexadecimal), `rx` (a byte read, or `none`),
// `port` (the device an open chose and where from), `message` (a text shown
// to the operator, newlines as \n, other control characters escaped). Unset,
// the cost is one test of a flag. The target is opened non-blocking and
// close-on-exec; a FIFO's reader that leaves, or takes nothing for a second,
// ends the trace, never the host (no SIGPIPE).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace vardlink::trace {

enum class State : uint8_t { kUndecided, kOff, kOn };
extern std::atomic<State> state;

// Reads VARDLINK_TRACE and opens the trace, once until Restart. Returns what
// went wrong when the variable names a target that cannot be opened (the
// trace then stays off), else "". The first exported call starts it.
std::string Start();

inline bool On() {
  return state.load(std::memory_order_acquire) == State::kOn;
}

// An argument of a call: a named number, or a pointer shown as "buffer" or
// "NULL" (its address is never written).
struct Arg {
  const char* name;
  long long value;
  bool pointer = false;
};

void Call(const char* name, std::initializer_list<Arg> args);
void Return(const char* name, long long result);
void ReturnVoid(const char* name);
void Written(const uint8_t* data, size_t count);
void ReadByte(const uint8_t* byte);  // null: nothing came
void Line(const char* kind, std::string_view text);

// Closes the trace; the next On() reads VARDLINK_TRACE again. For tests.
void Restart();

}  // namespace vardlink::trace
