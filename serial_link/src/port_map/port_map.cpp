// SPDX-License-Identifier: MIT
#include "port_map.h"

#include <algorithm>
#include <cstdlib>

#include "net_url.h"
#include "posix_files.h"
#include "printable_text.h"

namespace vardlink::port_map {
namespace {

// '\r' is here so that a map with CRLF line ends parses like any other; '\n' is not, as ParseMap
// has already split on it.
constexpr std::string_view kBlanks = " \t\r";

// The result is a view into the caller's text, empty when there is nothing but blanks.
std::string_view Trim(std::string_view s) {
  const size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const size_t last = s.find_last_not_of(kBlanks);
  return s.substr(first, last - first + 1);
}

// Cuts a comment: '#' at the start of the line or after a blank.
std::string_view WithoutComment(std::string_view line) {
  // A '#' inside a word is kept: "/dev/a#1" stays whole, while "/dev/a #1" is cut to "/dev/a ".
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
      return line.substr(0, i);
    }
  }
  return line;
}

// "\"text\"" (built by appending: GCC 12 warns wrongly on "\"" + text).
std::string Quoted(std::string_view text) {
  std::string quoted(1, '"');
  quoted.append(text);
  quoted += '"';
  return quoted;
}

}  // namespace

const char* OriginName(Origin origin) {
  switch (origin) {
    case Origin::kVariable:
      return "variable";
    case Origin::kUserMap:
      return "user map";
    case Origin::kSystemMap:
      return "system map";
    case Origin::kDefault:
      break;
  }
  return "default";
}

std::string Problem::Text() const {
  // Escaping is done on the assembled text, so the file name and the quoted map content are both
  // covered.
  if (line == 0) return text::Printable(file + ": " + what);
  return text::Printable(file + ":" + std::to_string(line) + ": " + what);
}

// Returns a pointer into `entries`, good only until that vector changes. ParseMap keeps one entry
// per port, so the first match is the only one.
const Entry* MapFile::Find(int port) const {
  for (const Entry& e : entries) {
    if (e.port == port) return &e;
  }
  return nullptr;
}

std::optional<int> PortNumber(std::string_view name) {
  // Three letters and one or two digits; the number can thus reach 99 at most and cannot overflow.
  if (name.size() < 4 || name.size() > 5) return std::nullopt;
  for (size_t i = 0; i < 3; ++i) {
    // Setting bit 0x20 turns an ASCII capital into its small letter: 'C' (0x43) becomes 'c'
    // (0x63).
    if ((name[i] | 0x20) != "com"[i]) return std::nullopt;
  }
  int number = 0;
  for (size_t i = 3; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return std::nullopt;
    number = number * 10 + (name[i] - '0');
  }
  // A leading zero is refused, so "COM03" is not another spelling of COM3 and each port has one
  // number form.
  if (name[3] == '0' || number < kFirstPort || number > kLastPort) return std::nullopt;
  return number;
}

std::string VariableName(int port) {
  return "VARDLINK_COM" + std::to_string(port);
}

std::string DefaultDevice(int port) {
  return "/dev/ttyS" + std::to_string(port - 1);
}

// A bad line does not stop the parse: it adds a problem and the lines after it still count.
MapFile ParseMap(const std::string& path, std::string_view text) {
  MapFile map;
  map.path = path;
  map.present = true;
  int number = 0;
  while (!text.empty()) {
    // Counted before blank and comment lines are passed over, so the number matches the line in
    // the file.
    ++number;
    const size_t end = text.find('\n');
    const std::string_view raw = text.substr(0, end);
    // Without a final newline, `end` is npos: `raw` took all that was left, and the emptied text
    // ends the loop.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);

    // The comment goes first, so that the blanks in front of it are trimmed too.
    const std::string_view line = Trim(WithoutComment(raw));
    if (line.empty()) continue;
    auto skip = [&](std::string what) {
      map.problems.push_back({path, number, std::move(what) + "; line skipped"});
    };
    // Only the first '=' splits the line; later ones stay part of the device name.
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      skip("not of the form \"COMn = DEVICE\"");
      continue;
    }
    const std::string name(Trim(line.substr(0, equals)));
    const std::string_view value = Trim(line.substr(equals + 1));
    const std::optional<int> port = PortNumber(name);
    // The order of these tests matters: an empty name gets its own message before the general one,
    // *port is read only after !port is ruled out, and value.front() only after the empty value
    // is.
    if (name.empty()) {
      skip("no port name before '='");
    } else if (!port) {
      skip(Quoted(name) + " is not a port name (COM1 to COM16)");
    } else if (value.empty()) {
      skip("no device for " + name);
    } else if (std::string problem;
               net::IsNetworkName(value) && !net::ParseNetUrl(std::string(value), problem)) {
      skip(Quoted(value) + ": " + problem);
    } else if (value.front() != '/' && !net::IsNetworkName(value)) {
      skip(Quoted(value) + " is neither an absolute path nor an rfc2217:// or socket:// address");
    } else if (const Entry* first = map.Find(*port)) {
      // The first line for a port wins; a later one is reported and dropped.
      skip("COM" + std::to_string(*port) + " is already given on line " +
           std::to_string(first->line));
    } else {
      // The device is copied into a string, as `value` only views the text passed in.
      map.entries.push_back({*port, std::string(value), number});
    }
  }
  return map;
}

MapFile ReadMap(const std::string& path) {
  MapFile map;
  map.path = path;
  // An empty path means there is no place for this map, as when DefaultLocations finds no user
  // directory.
  if (path.empty()) return map;
  const posix::SmallFile read = posix::ReadSmallFile(path, kMaxMapBytes);
  if (read.missing) return map;
  if (!read.problem.empty()) {
    map.present = true;
    map.problems.push_back({path, 0, read.problem + "; map skipped"});
    return map;
  }
  return ParseMap(path, read.text);
}

Locations DefaultLocations(const Getenv& getenv) {
  Locations locations;
  locations.system_map = kSystemMapPath;
  const char* config = getenv("XDG_CONFIG_HOME");
  const char* home = getenv("HOME");
  // As XDG does: a relative XDG_CONFIG_HOME is ignored.
  if (config && config[0] == '/') {
    // This wins over HOME even if no map exists at that path; the two places are not tried in
    // turn.
    locations.user_map = std::string(config) + "/vardlink/ports";
  } else if (home && *home) {
    locations.user_map = std::string(home) + "/.config/vardlink/ports";
  }
  return locations;
}

// The files are read here and not again, so later edits need a new PortMap. The environment is
// asked anew at each Resolve.
PortMap::PortMap(const Locations& locations, Getenv getenv)
    : getenv_(std::move(getenv)),
      user_(ReadMap(locations.user_map)),
      system_(ReadMap(locations.system_map)) {}

PortMap PortMap::Load() {
  const Getenv process_env = [](const char* name) -> const char* { return std::getenv(name); };
  return PortMap(DefaultLocations(process_env), process_env);
}

Resolution PortMap::Resolve(int port) const {
  const std::string variable = VariableName(port);
  const char* value = getenv_(variable.c_str());
  // A variable set to an empty string counts as unset. Its value is taken as it stands, without
  // the checks ParseMap makes on a map's devices.
  if (value && *value) return {port, value, Origin::kVariable, variable};
  if (const Entry* e = user_.Find(port)) return {port, e->device, Origin::kUserMap, user_.path};
  if (const Entry* e = system_.Find(port)) {
    return {port, e->device, Origin::kSystemMap, system_.path};
  }
  return {port, DefaultDevice(port), Origin::kDefault, ""};
}

std::vector<Problem> PortMap::Problems() const {
  std::vector<Problem> all = user_.problems;
  all.insert(all.end(), system_.problems.begin(), system_.problems.end());
  return all;
}

std::string ProblemsMessage(const std::vector<Problem>& problems) {
  std::string text = "The port maps could not be read in full:";
  // With 7 problems and a limit of 5, five are listed and the last line counts the other 2.
  const size_t shown = std::min(problems.size(), kProblemsShown);
  for (size_t i = 0; i < shown; ++i) {
    text += '\n';
    text += problems[i].Text();
  }
  if (problems.size() > shown) {
    text += "\n(and " + std::to_string(problems.size() - shown) + " more problems)";
  }
  return text;
}

Resolution ResolveForOpen(int port, const std::function<void(const std::string&)>& report) {
  const std::string variable = VariableName(port);
  const char* value = std::getenv(variable.c_str());
  // The same test as in PortMap::Resolve, made before Load so that a set variable avoids reading
  // the maps and reporting their problems.
  if (value && *value) return {port, value, Origin::kVariable, variable};
  const PortMap map = PortMap::Load();
  const std::vector<Problem> problems = map.Problems();
  // Problems are reported whichever port their lines concern, and do not stop the open: Resolve
  // works with the entries that did parse. An empty `report` is allowed.
  if (!problems.empty() && report) report(ProblemsMessage(problems));
  return map.Resolve(port);
}

}  // namespace vardlink::port_map
