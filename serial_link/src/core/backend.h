// SPDX-License-Identifier: MIT
// The seam under the port logic: a backend opens the port, and the port
// object does the rest (line settings, read time-out, reads, writes, purge,
// drain). Each backend (posix/, win32/) implements it once and keeps its own
// policy inside (waiting, time-outs, the native records); tests install a
// recording fake with SetBackend. The system's other services are in
// system.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vardlink {

// A platform handle held as a 32-bit signed integer: a descriptor on POSIX,
// a kernel handle on Windows (32 bits wide in 64-bit processes too).
using Handle = int32_t;
inline constexpr Handle kInvalidHandle = -1;

enum class Parity : uint8_t { kNone = 0, kOdd = 1, kEven = 2, kMark = 3, kSpace = 4 };
enum class StopBits : uint8_t { kOne = 0, kOneAndHalf = 1, kTwo = 2 };

// The line settings the port logic reads and writes. Each port keeps its own
// full record (DCB, termios) from GetLineSettings to SetLineSettings, so that
// every field the logic does not touch is written back as it was read.
struct LineSettings {
  uint32_t baud_rate = 0;
  uint8_t byte_size = 8;
  Parity parity = Parity::kNone;
  StopBits stop_bits = StopBits::kOne;
  bool rts_enable = false;
};

// What an open port is on this system, for the operator's messages.
struct PortDevice {
  std::string name;      // "/dev/ttyUSB0", "rfc2217://till-3:2001"; "" when the COM name says all
  bool network = false;  // a network port: a server stands behind it
};

// What an open found COM<n> to be, for the trace and the operator.
struct PortLookup {
  std::string device;    // "" when the backend has nothing to add to the COM name
  std::string origin;    // where the device came from: "user map /home/.../ports"
  std::string problems;  // for the operator: what the lookup had to skip; "" when nothing
};

// A system error code (errno, GetLastError); 0 is success.
using ErrorCode = uint32_t;

// A failed call: the system's code, and the whole text for the operator when
// the system's text alone would not say what failed (the device, the server,
// what to do); "" means the system's text for `code`. `advice`, when not
// empty, is a line on what helps, shown under the text.
struct Failure {
  ErrorCode code = 0;
  std::string text;
  std::string advice;
};

// What one read or write call moved: `count` bytes (a read: 0 or 1, 0 when
// the read time-out passed), or a failure with `error` set.
struct Transfer {
  uint32_t count = 0;
  ErrorCode error = 0;
};

// One open port. One thread at a time calls it, except that PurgeReceived
// and EndWaits may come from another thread while a read or write waits.
// Destroying it closes the port.
class Port {
 public:
  virtual ~Port() = default;

  // The handle OpenCom232 returns.
  virtual Handle Id() const = 0;
  // The device behind the port, for the operator's messages.
  virtual PortDevice Device() const = 0;

  // 0 on success, else the system's code.
  virtual ErrorCode GetLineSettings(LineSettings& s) = 0;
  virtual ErrorCode SetLineSettings(const LineSettings& s) = 0;
  // How long a read waits for a byte when none is waiting; 0 takes only what
  // is waiting. Returns as soon as a byte arrives.
  virtual void SetReadTimeout(uint32_t ms) = 0;

  // Reads at most one byte.
  virtual Transfer ReadOne(uint8_t& byte) = 0;
  // One write call; the count accepted may be less than asked (0 when the
  // driver took nothing within its own bound).
  virtual Transfer Write(const uint8_t* data, uint32_t count) = 0;
  // Discards what has arrived and not been read, and ends a read that waits.
  virtual ErrorCode PurgeReceived() = 0;
  // Returns once the bytes written have left the port (RS-485 turnaround).
  virtual void WaitSent() = 0;
  // Ends every read and write that waits in another thread, which then
  // return at once, and every call after it: a read with no byte, a write
  // with a failure. Called from any thread before the port is destroyed.
  virtual void EndWaits() = 0;
};

// The result of an open: the port, or why not; and in both cases what the
// backend found COM<n> to be.
struct Opened {
  std::unique_ptr<Port> port;
  Failure failure;
  PortLookup lookup;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Opens COM<port_number> (1..16) for exclusive reading and writing, with
  // reads that do not wait until a read time-out is set.
  virtual Opened Open(int port_number) = 0;
};

// The build's own backend; each backend defines it.
Backend& NativeBackend();
// The backend in use: the native one unless a test replaced it.
Backend& ActiveBackend();
// Replaces the backend (nullptr restores the native one); returns the
// previous one. For tests.
Backend* SetBackend(Backend* backend);

}  // namespace vardlink
