// SPDX-License-Identifier: MIT
// Skarnel's own command-line options, answered before the application
// starts (no display needed): --help and --version. Qt's options and every
// other argument are left to the application, which ignores all but Qt's.
#pragma once

#include <cstdio>
#include <optional>

namespace skarnel {

// Prints the usage text or the version to `out` when argv asks for it and
// returns the exit code; nullopt when the program should start as usual.
std::optional<int> AnswerInformationOptions(int argc, const char* const* argv, std::FILE* out);

}  // namespace skarnel
