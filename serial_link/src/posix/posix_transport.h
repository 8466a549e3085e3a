// SPDX-License-Identifier: MIT
// One open port of the POSIX backend: a terminal device, or a network
// connection to a serial-port server. The backend (platform_posix.cpp) owns
// the one open transport, its read time-out and the waiting: a transport
// only tries, and says what to wait for.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "backend.h"

namespace vardlink::posix {

// The outcome of one attempt to move bytes.
enum class Progress : uint8_t {
  kDone,        // moved what it could (a byte read, or `written` bytes accepted)
  kWouldBlock,  // nothing now: wait for the descriptor's readiness, then try again
  kFailed,      // the line is gone (errno set): the call ends at once
};

class Transport {
 public:
  virtual ~Transport() = default;

  // The descriptor the backend polls (and whose number is the handle).
  virtual int Descriptor() const = 0;

  // Line settings in the port logic's terms. A network port that cannot
  // change them reports what it has and accepts only what it has.
  virtual bool GetLineSettings(LineSettings& s) = 0;
  virtual bool SetLineSettings(const LineSettings& s) = 0;

  // Reads at most one byte without waiting.
  virtual Progress TryReadOne(uint8_t& byte) = 0;
  // Writes without waiting; `written` gets the count accepted.
  virtual Progress TryWrite(const uint8_t* data, uint32_t count, uint32_t& written) = 0;

  // Discards what has arrived and not been read. False (errno set) on failure.
  virtual bool PurgeReceive() = 0;
  // Returns when the bytes written have left (as far as this transport knows).
  virtual void WaitSent() = 0;
  // Releases the descriptor; the transport is then destroyed.
  virtual void Close() = 0;
};

// A terminal device (posix_device.cpp), held exclusively and in raw mode.
// Null with errno set on failure; `error_context` then names the device path
// for the error text, or stays empty when the system's text says enough.
std::unique_ptr<Transport> OpenDeviceTransport(const std::string& path, std::string& error_context);

}  // namespace vardlink::posix
