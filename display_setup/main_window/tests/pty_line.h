// A pseudo-terminal standing in for the serial line: the program opens the
// terminal end (Path()), the test reads what arrives at the other end.
#pragma once

#include <termios.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class PtyLine {
 public:
  PtyLine();
  ~PtyLine();
  PtyLine(const PtyLine&) = delete;
  PtyLine& operator=(const PtyLine&) = delete;

  const std::string& Path() const { return path_; }

  // Up to count bytes, waiting at most timeout for them.
  std::vector<uint8_t> Read(std::size_t count, std::chrono::milliseconds timeout);
  // Everything that arrives until the line has been quiet for `quiet`.
  std::vector<uint8_t> ReadUntilQuiet(std::chrono::milliseconds quiet);

  // The speed set on the terminal end.
  speed_t Speed() const;
  // Whether the terminal end is closed, waiting at most timeout for it.
  bool WaitTerminalClosed(std::chrono::milliseconds timeout) const;

 private:
  int master_ = -1;
  std::string path_;
};
