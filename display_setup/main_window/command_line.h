// SPDX-License-Identifier: MIT
// Skarnel's command line, read before the application starts (no display
// needed): its own --help and --version, and Qt's options, which are left in
// place for the application. Anything else is an error.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace skarnel {

struct CommandLine {
  std::optional<int> exit_code;  // set: end with it, the answer is printed
  std::string platform;          // -platform's value, if given
  std::string display;           // -display's value, if given
};

// Prints the usage text or the version to `out`, or an error to `err`, when
// argv asks for it or is wrong, and sets the exit code: 0 for an answer, 2
// for a wrong command line, 1 when the answer could not be written.
CommandLine ReadCommandLine(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

}  // namespace skarnel
