// SPDX-License-Identifier: MIT
// Which device COMn is on POSIX: the variable VARDLINK_COMn, else the user's
// port map, else the system's, else /dev/ttyS(n-1). A map is a text file of
// lines "COM3 = /dev/serial/by-id/usb-...", with '#' comments and blank
// lines. Maps are only read here; vardlink-ports writes the user's.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vardlink::port_map {

inline constexpr int kFirstPort = 1;
inline constexpr int kLastPort = 16;

#ifndef VARDLINK_SYSTEM_PORT_MAP
#define VARDLINK_SYSTEM_PORT_MAP "/etc/vardlink/ports"
#endif
inline constexpr char kSystemMapPath[] = VARDLINK_SYSTEM_PORT_MAP;

// Where a port's device came from, in order of precedence.
enum class Origin { kVariable, kUserMap, kSystemMap, kDefault };
// "variable", "user map", "system map", "default".
const char* OriginName(Origin origin);

// A line of a map that was skipped, or a map that could not be read (line 0).
struct Problem {
  std::string file;
  int line = 0;
  std::string what;
  // "FILE:LINE: WHAT" (or "FILE: WHAT" for line 0), with control characters
  // escaped (text::Printable).
  std::string Text() const;
};

struct Entry {
  int port = 0;  // 1..16
  std::string device;
  int line = 0;
};

struct MapFile {
  std::string path;
  bool present = false;  // false when the file does not exist
  std::vector<Entry> entries;
  std::vector<Problem> problems;
  const Entry* Find(int port) const;
};

// The port number of a name "COM1".."COM16" (any case); nullopt otherwise.
std::optional<int> PortNumber(std::string_view name);
// "VARDLINK_COM3".
std::string VariableName(int port);
// "/dev/ttyS2" for COM3.
std::string DefaultDevice(int port);

// A map is a few lines; anything far larger is not one (posix::ReadSmallFile).
inline constexpr size_t kMaxMapBytes = 64 * 1024;

// Parses the text of the map at `path`.
MapFile ParseMap(const std::string& path, std::string_view text);
// Reads and parses a map; a missing file is an empty map without problems.
MapFile ReadMap(const std::string& path);

// Looks up an environment variable; null when unset.
using Getenv = std::function<const char*(const char*)>;

struct Locations {
  std::string user_map;    // "" when neither XDG_CONFIG_HOME nor HOME is set
  std::string system_map;  // kSystemMapPath unless a test points elsewhere
};
// $XDG_CONFIG_HOME/vardlink/ports (default ~/.config/vardlink/ports) and the
// system map.
Locations DefaultLocations(const Getenv& getenv);

struct Resolution {
  int port = 0;
  std::string device;
  Origin origin = Origin::kDefault;
  std::string source;  // the variable's name or the map's path; "" for the default
};

// Both maps, read once, with the environment they are resolved against.
class PortMap {
 public:
  PortMap(const Locations& locations, Getenv getenv);
  // Reads the real maps, resolved against the process environment.
  static PortMap Load();

  Resolution Resolve(int port) const;
  // Problems of both maps, user map first.
  std::vector<Problem> Problems() const;
  const MapFile& UserMap() const { return user_; }

 private:
  Getenv getenv_;
  MapFile user_;
  MapFile system_;
};

// How many problems the message of an open lists; the rest are counted.
inline constexpr size_t kProblemsShown = 5;
// "The port maps could not be read in full:" and the first kProblemsShown
// problems, one a line, then "(and N more problems)".
std::string ProblemsMessage(const std::vector<Problem>& problems);

// The device of COMn for an open, resolved now. Map problems are reported
// through `report` (one text naming each file and line), but only when the
// maps were consulted: a set variable needs no map.
Resolution ResolveForOpen(int port, const std::function<void(const std::string&)>& report);

}  // namespace vardlink::port_map
