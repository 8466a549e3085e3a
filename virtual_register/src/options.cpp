// SPDX-License-Identifier: MIT
#include "options.h"

#include <getopt.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>

namespace vregister {
namespace {

// Turns the command line into an Options value or a one-line error. ParseOptions walks the
// arguments with getopt_long, checks each value as it comes, and leaves the rules between options
// until the scan is over. Numbers go through ParseNumber, which takes the whole text or refuses
// it: "010" is 10, "0x10" is 16 and "96k" fails. The fault names come from kFaultNames for
// parsing, for FaultLabel and for the help text, so a new entry there reaches all three.
bool ParseNumber(const std::string& text, long low, long high, long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  // strtol reports overflow only through errno and does not clear it on success, so an old error
  // would otherwise refuse a good number.
  errno = 0;
  // Decimal, or hex after 0x; a leading 0 is no octal.
  const bool hex = text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0;
  value = std::strtol(text.c_str(), &end, hex ? 16 : 10);
  return errno == 0 && *end == '\0' && value >= low && value <= high;
}

// The ids begin above the range of a character, so they cannot be mistaken for 'h', 'V' or the '?'
// and ':' that getopt_long returns.
enum OptionId {
  kLink = 256,
  kDevice,
  kBaud,
  kJournal,
  kReceived,
  kLog,
  kAddress,
  kFault,
  kFaultCount,
  kBackground,
  kPidFile,
};

// getopt_long finds the end of the table by the all-zero entry, which must stay last.
constexpr option kLongOptions[] = {
    {"link", required_argument, nullptr, kLink},
    {"device", required_argument, nullptr, kDevice},
    {"baud", required_argument, nullptr, kBaud},
    {"journal", required_argument, nullptr, kJournal},
    {"received", required_argument, nullptr, kReceived},
    {"log", required_argument, nullptr, kLog},
    {"address", required_argument, nullptr, kAddress},
    {"fault", required_argument, nullptr, kFault},
    {"fault-count", required_argument, nullptr, kFaultCount},
    {"background", no_argument, nullptr, kBackground},
    {"pid-file", required_argument, nullptr, kPidFile},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

}  // namespace

// kNone has no entry in kFaultNames and so falls through to "none".
const char* FaultLabel(Fault fault) {
  for (const FaultName& f : kFaultNames)
    if (f.fault == fault) return f.name;
  return "none";
}

std::optional<Options> ParseOptions(int argc, char** argv, std::string& error) {
  Options options;
  bool baud_given = false;
  // Keeps getopt_long from printing its own messages; the caller prints `error` instead.
  opterr = 0;
  optind = 0;  // a fresh scan, also when called again
  for (;;) {
    // Remembers which argument is about to be scanned, for the error messages, as getopt_long
    // moves optind on. The 0 set above stands for a start at argument 1.
    const int previous = optind == 0 ? 1 : optind;
    // The '+' ends the scan at the first argument that is no option. The ':' after it makes a
    // missing value come back as ':' instead of '?', which allows separate messages.
    const int id = getopt_long(argc, argv, "+:hV", kLongOptions, nullptr);
    if (id == -1) break;
    // The option as given, without a value joined by '='.
    std::string given = previous < argc ? argv[previous] : "";
    // "--baud=x" becomes "--baud"; without a '=' the text stays whole.
    given = given.substr(0, given.find('='));
    if (id == '?') {
      error = "unknown option '" + (optopt ? std::string("-") + char(optopt) : given) + "'";
      return std::nullopt;
    }
    if (id == ':') {
      error = given + " needs a value";
      return std::nullopt;
    }
    const std::string text = optarg ? optarg : "";
    // A path, a name or a number is never empty ("--link=" is no link).
    if (optarg && text.empty()) {
      error = given + " needs a value";
      return std::nullopt;
    }
    long number = 0;
    switch (id) {
      case 'h':
        // Only noted here: the scan goes on, so a wrong option after --help is still an error.
        options.help = true;
        break;
      case 'V':
        options.version = true;
        break;
      case kLink:
        options.link = text;
        break;
      case kDevice:
        options.device = text;
        break;
      case kJournal:
        options.journal = text;
        break;
      case kReceived:
        options.received = text;
        break;
      case kLog:
        options.log = text;
        break;
      case kPidFile:
        options.pid_file = text;
        break;
      case kBackground:
        options.background = true;
        break;
      case kBaud:
        if (!ParseNumber(text, 1, UINT32_MAX, number)) {
          error = "--baud: '" + text + "' is not a speed in bits per second";
          return std::nullopt;
        }
        options.baud = static_cast<uint32_t>(number);
        baud_given = true;
        break;
      case kAddress:
        // The range fits the uint8_t exactly. Address 0 is a valid station, which is why the
        // option is held as an optional and not marked by a special number.
        if (!ParseNumber(text, 0, 255, number)) {
          error = "--address: '" + text + "' is not a station address 0 to 255";
          return std::nullopt;
        }
        options.address = static_cast<uint8_t>(number);
        break;
      case kFault:
        // kNone serves as the mark for "not found", so "none" is refused as a name. The reset also
        // keeps an earlier --fault from hiding an unknown name in a later one.
        options.fault = Fault::kNone;
        for (const FaultName& f : kFaultNames)
          if (text == f.name) options.fault = f.fault;
        if (options.fault == Fault::kNone) {
          error = "--fault: unknown fault '" + text + "' (see --help)";
          return std::nullopt;
        }
        break;
      case kFaultCount:
        // Zero is allowed and negative counts are not, which leaves -1 free to mean that no count
        // was given.
        if (!ParseNumber(text, 0, LONG_MAX, number)) {
          error = "--fault-count: '" + text + "' is not a count";
          return std::nullopt;
        }
        options.fault_count = number;
        break;
    }
  }
  // The scan has stopped at the first plain argument, and the program takes none.
  if (optind < argc) {
    error = "unexpected argument '" + std::string(argv[optind]) + "'";
    return std::nullopt;
  }
  // Checked after the loop so that the order of the options on the command line does not matter.
  if (!options.link.empty() && !options.device.empty()) {
    error = "--link and --device exclude each other";
    return std::nullopt;
  }
  // The flag is needed because a typed 9600 looks the same as the default in `options.baud`.
  if (options.device.empty() && baud_given) {
    error = "--baud needs --device (a pseudo-terminal has no speed to set)";
    return std::nullopt;
  }
  // A count of 0 or more can only come from --fault-count, as the default is -1.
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
    // Pads to column 40, where the option descriptions are continued. With 24 leading spaces, 16
    // characters remain for the name and the gap: "wrong-length" takes 12 and leaves 4 spaces. A
    // name of 16 or more would touch its help text or be cut.
    name.resize(40, ' ');
    text += name + f.help + "\n";
  }
  text +=
      "  --fault-count N     misbehave only the first N times, then answer correctly\n"
      "  --background        run in the background: return once the terminal and\n"
      "                      the link are ready, with the terminal's path printed\n"
      "  --pid-file FILE     write the process id to FILE, removed at the end\n"
      "  -h, --help          show this help and exit\n"
      "  -V, --version       show the version and exit\n"
      "\n"
      "Exit status: 0 when ended by SIGTERM, SIGINT or SIGHUP, 1 on an error (a bad\n"
      "journal file, a line that cannot be opened), 2 on a usage error.\n";
  return text;
}

}  // namespace vregister
