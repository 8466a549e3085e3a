// SPDX-License-Identifier: MIT
// A pseudo-terminal pair: the master end is the device's side of the line,
// the terminal end the path that a program opens as its serial port.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pty_pair {

struct PtyPair {
  int master_fd = -1;
  // Opened with O_NOCTTY | O_CLOEXEC and the extra flags asked for.
  int terminal_fd = -1;
  std::string terminal_path;
};

// Opens a master end (O_NOCTTY | O_CLOEXEC, and O_NONBLOCK when asked) and its
// terminal end. On failure, nullopt and a message naming the step.
std::optional<PtyPair> OpenPtyPair(bool nonblocking_master, int terminal_flags, std::string& error);

// Closes both ends that are open.
void ClosePtyPair(PtyPair& pair);

// The terminal end's path of a master end; empty on failure.
std::string TerminalName(int master_fd);

// Raw mode, 8 data bits, receiver on, modem lines ignored, reads return
// from one byte. False with errno set on failure.
bool SetRaw(int fd);

// A stand-in device's end of a serial line, raw and non-blocking: the master
// end of a pseudo-terminal pair, or an existing device. Closes what it holds.
class DeviceEnd {
 public:
  DeviceEnd(DeviceEnd&& other) noexcept;
  DeviceEnd& operator=(DeviceEnd&& other) noexcept;
  ~DeviceEnd();

  // The descriptor the device reads and writes.
  int Fd() const { return fd_; }
  // The path another program opens as its serial port.
  const std::string& Path() const { return path_; }
  bool IsPseudoTerminal() const { return terminal_fd_ >= 0; }

  // A program that opened the terminal end exclusively (TIOCEXCL) leaves the
  // flag behind, as this end keeps the terminal open, and would be refused
  // when it opens it again. The flag is dropped once no program holds the
  // terminal's flock, which a serial port's owner takes beside the flag.
  void ReleaseExclusiveIfUnheld();

  // For a pseudo-terminal, a descriptor that becomes readable when a program
  // closes the terminal end; -1 for a device (or when no watch could be set).
  int CloseWatchFd() const { return watch_fd_; }
  // Takes what CloseWatchFd() announced. When a program closed the terminal
  // end, what was written to it and not read is discarded, so that the next
  // program to open it starts on a clean line, and true is returned.
  bool TakeClose();

 private:
  friend std::optional<DeviceEnd> OpenRawPair(std::string& error);
  friend std::optional<DeviceEnd> OpenRawDevice(const std::string& path, uint32_t baud,
                                                std::string& error);
  DeviceEnd(int fd, int terminal_fd, std::string path);
  void Close();

  int fd_;
  int terminal_fd_;
  std::string path_;
  int watch_fd_ = -1;
};

// A pseudo-terminal pair, both ends raw. The terminal end is held open, so
// that the line survives the other program closing its port. On failure,
// nullopt and a message naming the step.
std::optional<DeviceEnd> OpenRawPair(std::string& error);

// An existing terminal device, raw, at any speed its driver takes, locked
// with flock against a second program on the same line. On failure, nullopt
// and a message naming the path, the speed and what failed.
std::optional<DeviceEnd> OpenRawDevice(const std::string& path, uint32_t baud, std::string& error);

}  // namespace pty_pair
