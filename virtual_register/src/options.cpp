// SPDX-License-Identifier: MIT
#include "options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>

namespace vregister {
namespace {

bool ParseNumber(const std::string& text, long low, long high, long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  // Decimal, or hex after 0x; a leading 0 is no octal.
  const bool hex = text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0;
  value = std::strtol(text.c_str(), &end, hex ? 16 : 10);
  return errno == 0 && *end == '\0' && value >= low && value <= high;
}

}  // namespace

const char* FaultLabel(Fault fault) {
  for (const FaultName& f : kFaultNames)
    if (f.fault == fault) return f.name;
  return "none";
}

std::optional<Options> ParseOptions(int argc, char** argv, std::string& error) {
  Options options;
  bool baud_given = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    bool has_value = false;
    if (arg.rfind("--", 0) == 0) {
      if (const size_t eq = arg.find('='); eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg.erase(eq);
        has_value = true;
      }
    }
    auto take = [&](std::string& out) {
      if (!has_value) {
        if (i + 1 >= argc) {
          error = arg + " needs a value";
          return false;
        }
        value = argv[++i];
      }
      out = value;
      return true;
    };
    long number = 0;
    std::string text;
    if (arg == "-h" || arg == "--help") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--link") {
      if (!take(options.link)) return std::nullopt;
    } else if (arg == "--device") {
      if (!take(options.device)) return std::nullopt;
    } else if (arg == "--journal") {
      if (!take(options.journal)) return std::nullopt;
    } else if (arg == "--received") {
      if (!take(options.received)) return std::nullopt;
    } else if (arg == "--log") {
      if (!take(options.log)) return std::nullopt;
    } else if (arg == "--baud") {
      if (!take(text)) return std::nullopt;
      if (!ParseNumber(text, 1, UINT32_MAX, number)) {
        error = "--baud: '" + text + "' is not a speed in bits per second";
        return std::nullopt;
      }
      options.baud = static_cast<uint32_t>(number);
      baud_given = true;
    } else if (arg == "--address") {
      if (!take(text)) return std::nullopt;
      if (!ParseNumber(text, 0, 255, number)) {
        error = "--address: '" + text + "' is not a station address 0 to 255";
        return std::nullopt;
      }
      options.address = static_cast<uint8_t>(number);
    } else if (arg == "--fault") {
      if (!take(text)) return std::nullopt;
      options.fault = Fault::kNone;
      for (const FaultName& f : kFaultNames)
        if (text == f.name) options.fault = f.fault;
      if (options.fault == Fault::kNone) {
        error = "--fault: unknown fault '" + text + "' (see --help)";
        return std::nullopt;
      }
    } else if (arg == "--fault-count") {
      if (!take(text)) return std::nullopt;
      if (!ParseNumber(text, 0, LONG_MAX, number)) {
        error = "--fault-count: '" + text + "' is not a count";
        return std::nullopt;
      }
      options.fault_count = number;
    } else {
      error = "unknown option '" + std::string(argv[i]) + "'";
      return std::nullopt;
    }
  }
  if (!options.link.empty() && !options.device.empty()) {
    error = "--link and --device exclude each other";
    return std::nullopt;
  }
  if (options.device.empty() && baud_given) {
    error = "--baud needs --device (a pseudo-terminal has no speed to set)";
    return std::nullopt;
  }
  if (options.fault_count >= 0 && options.fault == Fault::kNone) {
    error = "--fault-count needs --fault";
    return std::nullopt;
  }
  return options;
}

std::string UsageText() {
  std::string text =
      "Usage: vardlink-register [OPTION]...\n"
      "A virtual cash register on a pseudo-terminal (or a serial device): it answers\n"
      "the host's framed blocks, journal requests and RS-485 station calls.\n"
      "It prints the path of its terminal on the first line of standard output.\n"
      "\n"
      "  --link PATH         also make PATH a symbolic link to the terminal; an old\n"
      "                      link into /dev/pts is replaced, nothing else\n"
      "  --device PATH       use this serial device instead of a pseudo-terminal\n"
      "  --baud N            the device's speed in bits per second (default 9600)\n"
      "  --journal FILE      offer the records of FILE on a journal request (one\n"
      "                      record a line as hex bytes, '#' comments)\n"
      "  --received FILE     write each block the host sends to FILE as a hex line\n"
      "  --log FILE          log every exchange to FILE, one line each ('-' for\n"
      "                      standard output): time, name, detail, bytes in hex\n"
      "  --address N         be RS-485 station N (0 to 255): answer only while\n"
      "                      called by this address\n"
      "  --fault NAME        misbehave on purpose, one of:\n";
  for (const FaultName& f : kFaultNames) {
    std::string name = std::string("                        ") + f.name;
    name.resize(40, ' ');
    text += name + f.help + "\n";
  }
  text +=
      "  --fault-count N     misbehave only the first N times, then answer correctly\n"
      "  -h, --help          show this help and exit\n"
      "      --version       show the version and exit\n"
      "\n"
      "Exit status: 0 when ended by SIGTERM or SIGINT, 1 on an error (a bad journal\n"
      "file, a line that cannot be opened), 2 on a usage error.\n";
  return text;
}

}  // namespace vregister
