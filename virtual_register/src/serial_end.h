// SPDX-License-Identifier: MIT
// The register's end of the serial line: a pseudo-terminal pair whose
// terminal end the host opens as its COM port, or an existing device.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "pty_pair.h"

namespace vregister {

class SerialEnd {
 public:
  // A pseudo-terminal pair, both ends raw; the line survives the host
  // closing its port.
  static std::unique_ptr<SerialEnd> OpenPseudoTerminal(std::string& error);
  // An existing terminal device, raw, locked, at any speed the driver takes.
  static std::unique_ptr<SerialEnd> OpenDevice(const std::string& path, uint32_t baud,
                                               std::string& error);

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
  explicit SerialEnd(pty_pair::DeviceEnd end) : end_(std::move(end)) {}
  static std::unique_ptr<SerialEnd> From(std::optional<pty_pair::DeviceEnd> end);

  pty_pair::DeviceEnd end_;
};

}  // namespace vregister
