// SPDX-License-Identifier: MIT
// The operating-system services that the port logic needs, one operation per
// serial, sleep, error-text and message-box call. Each backend
// (platform_posix.cpp, platform_win32.cpp) implements this once; tests swap in
// a recording fake with SetPlatform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vardlink {

using Handle = int32_t;
inline constexpr Handle kInvalidHandle = -1;
inline constexpr uint32_t kMaxDword = 0xFFFFFFFFu;

// Read and write time-outs in the platform's terms (milliseconds).
// interval = multiplier = kMaxDword with 0 < constant < kMaxDword means: a
// read returns at once with a waiting byte, else waits up to `constant` ms for
// the first byte.
struct Timeouts {
  uint32_t read_interval = 0;
  uint32_t read_total_multiplier = 0;
  uint32_t read_total_constant = 0;
  uint32_t write_total_multiplier = 0;
  uint32_t write_total_constant = 0;
};

enum class Parity : uint8_t { kNone = 0, kOdd = 1, kEven = 2, kMark = 3, kSpace = 4 };
enum class StopBits : uint8_t { kOne = 0, kOneAndHalf = 1, kTwo = 2 };

// The line settings the port logic reads and writes. Each backend keeps its
// own full record (DCB, termios) from GetLineSettings to SetLineSettings, so
// that every field the logic does not touch is written back as it was read.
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

class Platform {
 public:
  virtual ~Platform() = default;

  // Opens COM<port_number> (1..16) for exclusive reading and writing.
  // Returns kInvalidHandle on failure, with LastError() set.
  virtual Handle Open(int port_number) = 0;
  virtual bool SetQueueSizes(Handle h, uint32_t input, uint32_t output) = 0;
  virtual bool GetTimeouts(Handle h, Timeouts& t) = 0;
  virtual bool SetTimeouts(Handle h, const Timeouts& t) = 0;
  virtual bool GetLineSettings(Handle h, LineSettings& s) = 0;
  virtual bool SetLineSettings(Handle h, const LineSettings& s) = 0;
  // One write call; `written` gets the count accepted. False on a failure
  // (device gone and the like), as opposed to a write that accepted nothing.
  virtual bool Write(Handle h, const uint8_t* data, uint32_t count, uint32_t& written) = 0;
  // Reads at most one byte under the time-outs in force; `got` is 0 or 1.
  virtual bool ReadOne(Handle h, uint8_t& byte, uint32_t& got) = 0;
  virtual void ClearErrors(Handle h) = 0;
  // Discards the receive queue and ends a pending read. False on failure.
  virtual bool PurgeReceive(Handle h) = 0;
  virtual void Close(Handle h) = 0;
  // Waits until the bytes written have left the port (RS-485 turnaround).
  virtual void WaitSent(Handle h) = 0;
  virtual void Sleep(uint32_t ms) = 0;
  // The calling thread's last error, as set by the last failing call here.
  virtual uint32_t LastError() = 0;
  // The system's text for an error code, in UTF-8.
  virtual std::string ErrorText(uint32_t code) = 0;
  // GB2312 (code page 936) bytes to UTF-8.
  virtual std::string FromGb2312(const std::string& gb2312) = 0;
  // The default presenter: shows one message (UTF-8) and returns when the
  // operator has seen it.
  virtual void ShowMessage(const std::string& title, const std::string& text) = 0;
  // The device behind the open port `h`; nothing beyond the COM name unless
  // the backend knows more.
  virtual PortDevice DeviceOf(Handle) { return {}; }
  // What the last Open looked up, whether or not it opened.
  virtual PortLookup LastLookup() { return {}; }
};

// The build's own backend; each backend file defines it.
Platform& NativePlatform();

// The backend in use: the build's native one unless a test replaced it.
Platform& ActivePlatform();

// Replaces the backend (nullptr restores the native one); returns the
// previous one. For tests.
Platform* SetPlatform(Platform* platform);

}  // namespace vardlink
