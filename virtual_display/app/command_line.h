// SPDX-License-Identifier: MIT
// The program's options.
#pragma once

#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace vdisplay {

// The installed program's name, used in messages and --version.
inline constexpr const char* kProgramName = "skarnel-virtual-display";

struct Options {
  std::string link_path = {};    // --link PATH: symbolic link to the terminal
  std::string device_path = {};  // --device PATH: listen on an existing device instead
  int baud_rate = 9600;          // --baud N, with --device: any speed the device takes
  int quit_after_ms = -1;        // --quit-after-ms N: end after N ms (for tests)
  bool help = false;
  bool headless = false;       // --headless: no window, no display server needed
  std::string log_path = {};   // --log FILE: every monitor entry as a line; "-" for stdout
  std::string face_path = {};  // --face FILE: the face's text whenever it changes
  bool version = false;
  bool background = false;    // --background: return once the terminal and link are ready
  std::string pid_file = {};  // --pid-file FILE
};

// Parses the arguments (program name first, Qt's own options already taken
// out); nullopt and a message on bad input. Accepts "--opt value" and
// "--opt=value".
std::optional<Options> ParseOptions(const QStringList& arguments, std::string& error);
// The same for the arguments after the program name.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

// Whether the arguments ask for a run without a window (--headless), only
// for text (--help, --version), or are wrong in a way that is not Qt's own
// options: no display server is needed then.
bool NeedsNoWindow(int argc, char** argv);

// Whether the arguments ask for --background, and its --pid-file; read
// before Qt starts (the program forks first). Wrong arguments are left to
// ParseOptions.
bool WantsBackground(int argc, char** argv);

// The --help text.
std::string Usage();

}  // namespace vdisplay
