// SPDX-License-Identifier: MIT
// The register's end of the serial line: a pseudo-terminal pair whose
// terminal end the host opens as its COM port, or an existing device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "pty_pair.h"

namespace vregister {

class SerialEnd {
 public:
  // Takes the line's end: pty_pair::OpenRawPair() for a pseudo-terminal
  // whose terminal end the host opens, pty_pair::OpenRawDevice() for a device.
  explicit SerialEnd(pty_pair::DeviceEnd end) : end_(std::move(end)) {}

  // The path the host opens.
  const std::string& Path() const { return end_.Path(); }
  // Non-blocking descriptor the register reads and writes.
  int Fd() const { return end_.Fd(); }

  enum class WriteResult { kWritten, kStopped, kHostLeft, kGone };
  // Writes every byte, waiting while the host does not read; stops early when
  // `stop_fd` becomes readable, when the host closes the line (the rest is
  // not written: see TakeHostLeft) or the line is gone.
  WriteResult Write(const uint8_t* bytes, size_t count, int stop_fd);

  // Readable when a host closed the terminal end; -1 on a device.
  int HostWatchFd() const { return end_.CloseWatchFd(); }
  // Whether a host closed the terminal end since the last call; what was
  // written for it and not read is then discarded.
  bool TakeHostLeft() { return end_.TakeClose(); }

  // Drops the exclusive flag that a host which opened the terminal end
  // exclusively left behind, once no host holds the terminal.
  void ReleaseIfHostGone() { end_.ReleaseExclusiveIfUnheld(); }

 private:
  pty_pair::DeviceEnd end_;
};

}  // namespace vregister
