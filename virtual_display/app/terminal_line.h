// The serial line the display listens on: a pseudo-terminal pair whose
// terminal end stands in for a serial port, or an existing device.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vdisplay {

class TerminalLine {
 public:
  // Opens a pseudo-terminal pair, both ends raw. The terminal end stays open
  // here so that the line survives the other program closing it.
  static std::unique_ptr<TerminalLine> openPseudoTerminal(std::string& error);

  // Opens an existing device (a real serial port) raw at the given rate,
  // any rate the device takes.
  static std::unique_ptr<TerminalLine> openDevice(const std::string& path, int baudRate,
                                                  std::string& error);

  ~TerminalLine();
  TerminalLine(const TerminalLine&) = delete;
  TerminalLine& operator=(const TerminalLine&) = delete;

  // The descriptor to read the display's bytes from (non-blocking).
  int readDescriptor() const { return readFd_; }
  // The path another program opens to talk to the display.
  const std::string& terminalPath() const { return path_; }
  bool isPseudoTerminal() const { return terminalFd_ >= 0; }

  // Most bytes that one readAvailable() takes, so that a flood is handled in
  // bounded batches with the event loop running between them.
  static constexpr size_t kMaxReadBytes = 4096;

  // Appends what has arrived, at most kMaxReadBytes. False when the line is
  // gone (hang-up, error).
  bool readAvailable(std::vector<uint8_t>& out);

  // A program that opened the terminal end exclusively (TIOCEXCL) leaves the
  // flag behind while the pair stays open, and would then be refused when it
  // opens the terminal again; the flag is dropped here.
  void dropExclusiveFlag();

 private:
  TerminalLine(int readFd, int terminalFd, std::string path);

  int readFd_;
  int terminalFd_;
  std::string path_;
};

}  // namespace vdisplay
