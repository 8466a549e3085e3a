// SPDX-License-Identifier: MIT
// The serial line the display listens on: a pseudo-terminal pair whose
// terminal end stands in for a serial port, or an existing device.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pty_pair.h"

namespace vdisplay {

class TerminalLine {
 public:
  // Opens a pseudo-terminal pair, both ends raw; the line survives the other
  // program closing the terminal end.
  static std::unique_ptr<TerminalLine> OpenPseudoTerminal(std::string& error);

  // Opens an existing device (a real serial port) raw and locked against a
  // second program, at any rate the device takes.
  static std::unique_ptr<TerminalLine> OpenDevice(const std::string& path, int baud_rate,
                                                  std::string& error);

  // The descriptor to read the display's bytes from (non-blocking).
  int ReadDescriptor() const { return end_.Fd(); }
  // The path another program opens to talk to the display.
  const std::string& TerminalPath() const { return end_.Path(); }
  bool IsPseudoTerminal() const { return end_.IsPseudoTerminal(); }

  // Most bytes that one ReadAvailable() takes, so that a flood is handled in
  // bounded batches with the event loop running between them.
  static constexpr size_t kMaxReadBytes = 4096;

  // Appends what has arrived, at most kMaxReadBytes. False when the line is
  // gone (hang-up, error).
  bool ReadAvailable(std::vector<uint8_t>& out);

  // Drops the exclusive flag (TIOCEXCL) that a program left behind on the
  // terminal end, so that it can open the terminal again; kept while that
  // program still holds its port.
  void DropExclusiveFlag() {
    end_.TakeClose();  // takes the close events; the display sends nothing to discard
    end_.ReleaseExclusiveIfUnheld();
  }

 private:
  explicit TerminalLine(pty_pair::DeviceEnd end) : end_(std::move(end)) {}
  static std::unique_ptr<TerminalLine> From(std::optional<pty_pair::DeviceEnd> end);

  pty_pair::DeviceEnd end_;
};

}  // namespace vdisplay
