// SPDX-License-Identifier: MIT
#include "command_line.h"

#include <project_version.h>

#include <array>
#include <string_view>

namespace skarnel {
namespace {

constexpr std::string_view kUsage =
    "Usage: skarnel [QT-OPTION...]\n"
    "       skarnel --help | --version\n"
    "Sends set-up and test commands to a point-of-sale customer display on a serial port.\n"
    "\n"
    "  -h, --help     show this text and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Qt's own options (-platform NAME, -style NAME, ...) are accepted; every other\n"
    "argument is ignored.\n"
    "\n"
    "Environment:\n"
    "  VARDLINK_COMn    the device of port COMn (n = 1 to 16), e.g. VARDLINK_COM1=/dev/ttyUSB0\n"
    "  XDG_CONFIG_HOME  holds the user's port map vardlink/ports (default ~/.config)\n"
    "  VARDLINK_TRACE   a file (or \"stderr\") that records every call and byte on the line\n"
    "See skarnel(1).\n";

// Qt's options that take the next argument as their value: that value is
// never read as one of ours.
constexpr std::array<std::string_view, 14> kQtOptionsWithValue = {
    "platform",    "platformpluginpath", "platformtheme", "plugin",       "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "style",        "stylesheet",
    "display",     "geometry",           "title",         "qmljsdebugger"};

bool TakesValue(std::string_view argument) {
  if (!argument.starts_with('-')) return false;
  argument.remove_prefix(argument.starts_with("--") ? 2 : 1);
  if (argument.find('=') != std::string_view::npos) return false;
  for (const std::string_view option : kQtOptionsWithValue) {
    if (argument == option) return true;
  }
  return false;
}

// 0 once the text is out; 1, with a message, when it could not be written
// (a full disk, a closed pipe).
int Finish(std::FILE* out) {
  if (std::fflush(out) == 0 && !std::ferror(out)) return 0;
  std::fputs("skarnel: could not write to standard output\n", stderr);
  return 1;
}

}  // namespace

std::optional<int> AnswerInformationOptions(int argc, const char* const* argv, std::FILE* out) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--") break;
    if (argument == "--help" || argument == "-h") {
      std::fwrite(kUsage.data(), 1, kUsage.size(), out);
      return Finish(out);
    }
    if (argument == "--version") {
      std::fprintf(out, "skarnel %s\n", SKARNEL_VERSION);
      return Finish(out);
    }
    if (TakesValue(argument)) ++i;
  }
  return std::nullopt;
}

}  // namespace skarnel
