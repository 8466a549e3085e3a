// SPDX-License-Identifier: MIT
// vardlink-ports' command line: the options, the commands, the help.
#include "ports_tool.h"

#include <getopt.h>

#include <ostream>

#include "ports_tool_parts.h"
#include "printable_text.h"
#include "project_version.h"

namespace vardlink::ports_tool {
namespace {

// Turns a list of arguments into one command and an exit status. The options are scanned first,
// then the first word left picks the command, and its number of words is checked before it runs.
// Errors pass through two helpers that print the text and return the status, so a caller can
// return their result directly. Streams, directories and the environment lookup are passed in, but
// getopt's state is global to the process, so two runs must not overlap.
constexpr char kUsage[] =
    "Usage: vardlink-ports [list] [--json | --tsv]\n"
    "       vardlink-ports set COMn DEVICE\n"
    "       vardlink-ports unset COMn\n"
    "       vardlink-ports -h | --help | -V | --version\n"
    "\n"
    "Lists the serial devices present and the COM ports (COM1 to COM16) that map to\n"
    "them, and edits your port map. COMn is found in this order: the variable\n"
    "VARDLINK_COMn, your map $XDG_CONFIG_HOME/vardlink/ports (default\n"
    "~/.config/vardlink/ports), the system map, else /dev/ttyS(n-1).\n"
    "\n"
    "  list      the devices, one a line (the default)\n"
    "  --json    the list as a JSON array\n"
    "  --tsv     the list as tab-separated fields, without padding\n"
    "  set       maps COMn to DEVICE in your map (the stable by-id name when\n"
    "            there is one); DEVICE may be rfc2217://HOST:PORT or socket://HOST:PORT\n"
    "  unset     removes COMn from your map\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "Exit status: 0 done, 1 failed, 2 usage error.\n";
}  // namespace

int Fail(std::ostream& err, const std::string& what) {
  err << "vardlink-ports: " << text::Printable(what) << '\n';
  return 1;
}

int Usage(std::ostream& err, const std::string& what) {
  err << "vardlink-ports: " << text::Printable(what) << "\nTry 'vardlink-ports --help'.\n";
  return 2;
}

int Run(const std::vector<std::string>& args, const Roots& roots,
        const port_map::Locations& locations, const port_map::Getenv& getenv, const Streams& io) {
  Format format = Format::kTable;
  // Starts above the range of a char, so no value can be taken for an option letter.
  enum : int { kJson = 256, kTsv };
  static const option kOptions[] = {{"help", no_argument, nullptr, 'h'},
                                    {"version", no_argument, nullptr, 'V'},
                                    {"json", no_argument, nullptr, kJson},
                                    {"tsv", no_argument, nullptr, kTsv},
                                    {nullptr, 0, nullptr, 0}};
  // getopt_long starts at index 1, so the program's name has to fill index 0.
  std::vector<std::string> argv_text = {"vardlink-ports"};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into argv_text, which must not change from here on. getopt_long reorders
  // only the pointers.
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(argv_text.size());
  optind = 0;  // a fresh scan on every call
  opterr = 0;  // the messages are ours
  for (;;) {
    const int c = getopt_long(argc, argv.data(), "hV", kOptions, nullptr);
    if (c == -1) break;
    switch (c) {
      case 'h':
        io.out << kUsage;
        // A failed write, such as to a full disk, gives status 1 rather than a false success.
        return io.out.good() ? 0 : Fail(io.err, "cannot write the help");
      case 'V':
        io.out << "vardlink-ports " << SKARNEL_VERSION << '\n';
        return io.out.good() ? 0 : Fail(io.err, "cannot write the version");
      case kJson:
        // With both --json and --tsv, the last one given decides.
        format = Format::kJson;
        break;
      case kTsv:
        format = Format::kTsv;
        break;
      default: {
        // optopt: the unknown short option, the long option given a value,
        // or 0 for an unknown long option (which getopt_long has passed).
        if (optopt == 'h' || optopt == 'V' || optopt >= kJson) {
          const std::string given = argv[optind - 1];
          // Cut at the '=', so that --json=x is reported as '--json'.
          return Usage(io.err, "option '" + given.substr(0, given.find('=')) + "' takes no value");
        }
        if (optopt != 0) {
          // The letter comes from optopt because a word can hold several: in -xh only the x is
          // unknown.
          return Usage(io.err, std::string("unknown option '-") + static_cast<char>(optopt) + "'");
        }
        const std::string given = argv[optind - 1];
        return Usage(io.err, "unknown option '" + given.substr(0, given.find('=')) + "'");
      }
    }
  }
  // getopt_long has moved the words after the options.
  const std::vector<std::string> words(argv.begin() + optind, argv.begin() + argc);
  const std::string command = words.empty() ? "list" : words[0];
  if (command == "list") {
    if (words.size() > 1) return Usage(io.err, "'list' takes no arguments");
    const port_map::PortMap map(locations, getenv);
    // A problem in a map is only a warning: the list is still printed and the status can still be
    // 0.
    for (const port_map::Problem& p : map.Problems()) {
      io.err << "vardlink-ports: warning: " << p.Text() << '\n';
    }
    PrintDevices(ListDevices(roots, map), format, io);
    return io.out.good() ? 0 : Fail(io.err, "cannot write the list");
  }
  if (command == "set") {
    // The count includes the command word itself.
    if (words.size() != 3) return Usage(io.err, "'set' takes COMn and DEVICE");
    return Set(words[1], words[2], roots, locations, getenv, io);
  }
  if (command == "unset") {
    if (words.size() != 2) return Usage(io.err, "'unset' takes COMn");
    return Unset(words[1], locations, getenv, io);
  }
  return Usage(io.err, "unknown command '" + command + "'");
}
}  // namespace vardlink::ports_tool
