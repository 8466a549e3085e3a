// SPDX-License-Identifier: MIT
// The register's end of the serial line: a pseudo-terminal pair whose
// terminal end the host opens as its COM port, or an existing device.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace vregister {

class SerialEnd {
 public:
  // A pseudo-terminal pair, both ends raw. The terminal end is held open
  // here, so the line survives the host closing its port.
  static std::unique_ptr<SerialEnd> OpenPseudoTerminal(std::string& error);
  // An existing terminal device, raw, at any speed the driver takes.
  static std::unique_ptr<SerialEnd> OpenDevice(const std::string& path, uint32_t baud,
                                               std::string& error);
  ~SerialEnd();
  SerialEnd(const SerialEnd&) = delete;
  SerialEnd& operator=(const SerialEnd&) = delete;

  // The path the host opens.
  const std::string& Path() const { return path_; }
  // Non-blocking descriptor the register reads and writes.
  int Fd() const { return fd_; }

  // Writes every byte; false when the line is gone.
  bool Write(const uint8_t* bytes, size_t count);

  // A host that opened the terminal end exclusively leaves that flag on the
  // terminal after it closes, as this end keeps the terminal open; the flag
  // is dropped once no host holds the terminal (seen by its flock).
  void ReleaseIfHostGone();

 private:
  SerialEnd(int fd, int terminal_fd, std::string path);

  int fd_;
  int terminal_fd_;
  std::string path_;
};

}  // namespace vregister
