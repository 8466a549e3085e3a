// SPDX-License-Identifier: MIT
// The program's options.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vdisplay {

struct Options {
  std::string linkPath;    // --link PATH: symbolic link to the terminal
  std::string devicePath;  // --device PATH: listen on an existing device instead
  int baudRate = 9600;     // --baud N, with --device
  int quitAfterMs = -1;    // --quit-after-ms N: end after N ms (for tests)
  bool help = false;
};

// Parses argv after the program name; nullopt and a message on bad input.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error);

extern const char* const kUsage;

}  // namespace vdisplay
