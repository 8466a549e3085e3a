// SPDX-License-Identifier: MIT
// A pseudo-terminal pair: the master end is the device's side of the line,
// the terminal end the path that a program opens as its serial port.
#pragma once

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

}  // namespace pty_pair
