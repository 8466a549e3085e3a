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
  kFailed,      // the line is gone: the call ends at once
};

struct Attempt {
  Progress progress = Progress::kDone;
  int error = 0;  // the errno when kFailed
};

// One thread at a time calls a transport: the POSIX port holds its own lock
// around every call, and the transport takes none.
class Transport {
 public:
  virtual ~Transport() = default;

  // The descriptor the backend polls (and whose number is the handle).
  virtual int Descriptor() const = 0;

  // Line settings in the port logic's terms: 0, or the errno. A network port
  // that cannot change them reports what it was last given.
  virtual int GetLineSettings(LineSettings& s) = 0;
  virtual int SetLineSettings(const LineSettings& s) = 0;

  // Reads at most one byte without waiting.
  virtual Attempt TryReadOne(uint8_t& byte) = 0;
  // Writes without waiting; `written` gets the count accepted.
  virtual Attempt TryWrite(const uint8_t* data, uint32_t count, uint32_t& written) = 0;

  // Discards what has arrived and not been read: 0, or the errno.
  virtual int PurgeReceive() = 0;
  // Returns when the bytes written have left (as far as this transport knows).
  virtual void WaitSent() = 0;
  // Releases the descriptor; the transport is then destroyed.
  virtual void Close() = 0;
};

// Why an open failed: the errno, and what failed when the system's text
// alone would not name it (the device path, HOST:PORT and what went wrong
// there); "" when the system's text says enough.
struct OpenFailure {
  int error = 0;
  std::string context;
};

// An open transport, or null and why not.
struct OpenedTransport {
  std::unique_ptr<Transport> transport;
  OpenFailure failure;
};

}  // namespace vardlink::posix
