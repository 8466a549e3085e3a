// SPDX-License-Identifier: MIT
// While the application is being made: when Qt finds no window system to
// open the window on (no X server, DISPLAY unset, a platform that cannot
// start), its fatal error and the warnings before it give way to one line
// that says what to do, and the program ends with exit code 1.
#pragma once

#include <string>

#include "command_line.h"

namespace skarnel {

// The line printed then, for the platform and display asked for (on the
// command line, else in the environment).
std::string NoDisplayMessage(const CommandLine& line);

class DisplayFailureGuard {
 public:
  explicit DisplayFailureGuard(const CommandLine& line);
  // Passes on the warnings held back while the application was made.
  ~DisplayFailureGuard();
  DisplayFailureGuard(const DisplayFailureGuard&) = delete;
  DisplayFailureGuard& operator=(const DisplayFailureGuard&) = delete;
};

}  // namespace skarnel
