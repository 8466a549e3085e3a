// SPDX-License-Identifier: MIT
// The system services beside the port: pauses, the thread's last error, the
// system's error texts, GB2312 text and the default message presenter. Each
// backend implements them once; tests install a recording fake with
// SetSystem.
#pragma once

#include <cstdint>
#include <string>

namespace vardlink {

class System {
 public:
  virtual ~System() = default;

  virtual void Sleep(uint32_t ms) = 0;
  // A monotonic clock in milliseconds that wraps at 2^32: elapsed times are
  // unsigned differences.
  virtual uint32_t Milliseconds() = 0;
  // The calling thread's last error (GetLastError; on POSIX the library's
  // own record of it), and setting it.
  virtual uint32_t LastError() = 0;
  virtual void SetLastError(uint32_t code) = 0;
  // The system's text for an error code, in UTF-8; "" when it has none.
  virtual std::string ErrorText(uint32_t code) = 0;
  // GB2312 (code page 936) bytes to UTF-8.
  virtual std::string FromGb2312(const std::string& gb2312) = 0;
  // Shows one message (UTF-8) and returns when the operator has seen it.
  virtual void ShowMessage(const std::string& title, const std::string& text) = 0;
};

// The build's own services; each backend defines them.
System& NativeSystem();
// The services in use: the native ones unless a test replaced them.
System& ActiveSystem();
// Replaces the services (nullptr restores the native ones); returns the
// previous ones. For tests.
System* SetSystem(System* system);

}  // namespace vardlink
