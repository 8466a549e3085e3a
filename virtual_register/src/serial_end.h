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

  // Writes every byte; false when the line is gone.
  bool Write(const uint8_t* bytes, size_t count);

  // Drops the exclusive flag that a host which opened the terminal end
  // exclusively left behind, once no host holds the terminal.
  void ReleaseIfHostGone() { end_.ReleaseExclusiveIfUnheld(); }

 private:
  pty_pair::DeviceEnd end_;
};

}  // namespace vregister
