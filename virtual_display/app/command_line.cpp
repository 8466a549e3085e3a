// SPDX-License-Identifier: MIT
#include "command_line.h"

#include <charconv>

namespace vdisplay {

const char* const kUsage =
    "Usage: virtual_display [--link PATH] [--device PATH [--baud N]] [--quit-after-ms N]\n"
    "  Without --device, opens a pseudo-terminal pair and prints the terminal's path.\n"
    "  --link PATH        also put a symbolic link to the terminal at PATH\n"
    "  --device PATH      listen on an existing serial device instead\n"
    "  --baud N           line speed for --device (default 9600)\n"
    "  --quit-after-ms N  end after N milliseconds\n";

namespace {

std::optional<int> positiveNumber(const std::string& text) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

}  // namespace

std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error) {
  Options options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      continue;
    }
    bool takesValue =
        arg == "--link" || arg == "--device" || arg == "--baud" || arg == "--quit-after-ms";
    if (!takesValue) {
      error = "unknown option " + arg;
      return std::nullopt;
    }
    if (i + 1 >= args.size() || args[i + 1].empty()) {
      error = arg + " needs a value";
      return std::nullopt;
    }
    const std::string& value = args[++i];
    if (arg == "--link") {
      options.linkPath = value;
    } else if (arg == "--device") {
      options.devicePath = value;
    } else {
      std::optional<int> number = positiveNumber(value);
      if (!number) {
        error = arg + " needs a number, not " + value;
        return std::nullopt;
      }
      (arg == "--baud" ? options.baudRate : options.quitAfterMs) = *number;
    }
  }
  if (!options.linkPath.empty() && !options.devicePath.empty()) {
    error = "--link and --device exclude each other";
    return std::nullopt;
  }
  return options;
}

}  // namespace vdisplay
