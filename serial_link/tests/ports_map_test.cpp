// SPDX-License-Identifier: MIT
// The port map: its syntax, the order of the sources, where the maps are.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "port_map.h"

namespace vardlink::port_map {
namespace {

namespace fs = std::filesystem;

using Environment = std::map<std::string, std::string>;

// The lambda holds its own copy of env, so a temporary map may be passed, and the pointers it
// returns point into that copy. An absent name gives nullptr, as getenv does, while a name set to
// "" gives an empty string. The tests below need that difference.
Getenv From(const Environment& env) {
  return [env](const char* name) -> const char* {
    const auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  };
}

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "port-map-XXXXXX").string();
    // mkdtemp replaces the six X's in its argument in place, so the pattern has to be a writable
    // string.
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& Path() const { return path_; }
  // Returns the full path, which the tests use both as a map location and as the expected source
  // of a resolution.
  std::string Write(const std::string& name, const std::string& text) const {
    const fs::path file = path_ / name;
    // The name may have a directory part, such as "user/ports", and ofstream does not create
    // directories.
    fs::create_directories(file.parent_path());
    // The stream is a temporary, so the text is flushed and the file closed before the path is
    // returned.
    std::ofstream(file) << text;
    return file.string();
  }

 private:
  fs::path path_;
};

TEST(PortMapSyntax, GoodLinesMapAndBadLinesAreNamedBySourceAndLine) {
  const std::string text =
      "# adapters on the bench\n"
      "\n"
      "COM3 = /dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0\n"
      "  com4=/dev/ttyUSB1   # trailing comment\n"
      "COM5 = rfc2217://bench:2217\n"
      "COM6 = socket://10.0.0.5:4001\n"
      "COM16 = /dev/ttyACM0\r\n"
      "COM17 = /dev/ttyUSB2\n"      // 8: past COM16
      "COM0 = /dev/ttyUSB3\n"       // 9
      "LPT1 = /dev/lp0\n"           // 10: unknown name
      "COM7 =\n"                    // 11: no path
      "COM7 = ttyUSB0\n"            // 12: relative
      "garbage\n"                   // 13: no '='
      "= /dev/ttyUSB4\n"            // 14: no name
      "COM3 = /dev/ttyUSB5\n"       // 15: given before
      "COM9 = rfc2217://bench\n"    // 16: no port
      "COM9 = telnet://bench:23\n"  // 17: no such scheme
      "COM8 = /dev/tty#1\n";        // '#' inside a path stays
  const MapFile map = ParseMap("/m/ports", text);

  // Lower-case names, spaces around the parts and a CR before the newline are accepted. A '#'
  // after a space starts a comment, while the one in "/dev/tty#1" belongs to the path.
  const std::map<int, std::string> expected = {
      {3, "/dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0"},
      {4, "/dev/ttyUSB1"},
      {5, "rfc2217://bench:2217"},
      {6, "socket://10.0.0.5:4001"},
      {8, "/dev/tty#1"},
      {16, "/dev/ttyACM0"}};
  std::map<int, std::string> got;
  for (const Entry& e : map.entries) got[e.port] = e.device;
  EXPECT_EQ(got, expected);

  struct Bad {
    int line;
    std::string contains;
  };
  const Bad bad[] = {{8, "\"COM17\" is not a port name"},
                     {9, "\"COM0\" is not a port name"},
                     {10, "\"LPT1\" is not a port name"},
                     {11, "no device for COM7"},
                     {12, "\"ttyUSB0\" is neither an absolute path"},
                     {13, "not of the form"},
                     {14, "no port name"},
                     {15, "COM3 is already given on line 3"},
                     {16, "\"rfc2217://bench\": no port"},
                     {17, "\"telnet://bench:23\": not rfc2217://HOST:PORT or socket://HOST:PORT"}};
  // Stops the test on a different count, since the loop indexes problems by the rows of bad.
  ASSERT_EQ(map.problems.size(), std::size(bad));
  for (size_t i = 0; i < std::size(bad); ++i) {
    const std::string text_of = map.problems[i].Text();
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(text_of.rfind("/m/ports:" + std::to_string(bad[i].line) + ": ", 0), 0u) << text_of;
    EXPECT_NE(text_of.find(bad[i].contains), std::string::npos) << text_of;
    EXPECT_NE(text_of.find("line skipped"), std::string::npos) << text_of;
  }
}

TEST(PortMapSources, VariableOverUserMapOverSystemMapOverDefault) {
  TempDir dir;
  // COM1 is in both maps and the environment, COM2 in both maps and COM3 in the system map alone,
  // so each port in turn is decided by the next source.
  const Locations where{dir.Write("user/ports", "COM1 = /dev/u1\nCOM2 = /dev/u2\n"),
                        dir.Write("etc/ports", "COM1 = /dev/s1\nCOM2 = /dev/s2\nCOM3 = /dev/s3\n")};
  const PortMap map(where, From({{"VARDLINK_COM1", "/dev/v1"}, {"VARDLINK_COM4", ""}}));
  struct Case {
    int port;
    std::string device;
    Origin origin;
    std::string source;
  };
  // The default for COMn is /dev/ttyS(n-1): 4 gives ttyS3, and 16, the highest port, gives ttyS15.
  // A default has no source to name.
  const Case cases[] = {{1, "/dev/v1", Origin::kVariable, "VARDLINK_COM1"},
                        {2, "/dev/u2", Origin::kUserMap, where.user_map},
                        {3, "/dev/s3", Origin::kSystemMap, where.system_map},
                        {4, "/dev/ttyS3", Origin::kDefault, ""},  // an empty variable is unset
                        {16, "/dev/ttyS15", Origin::kDefault, ""}};
  for (const Case& c : cases) {
    const Resolution r = map.Resolve(c.port);
    EXPECT_EQ(r.device, c.device) << c.port;
    EXPECT_EQ(r.origin, c.origin) << c.port;
    EXPECT_EQ(r.source, c.source) << c.port;
  }
}

TEST(PortMapSources, UnreadableMapIsOneProblemAndTheOtherStillWorks) {
  TempDir dir;
  fs::create_directories(dir.Path() / "user/ports");  // a directory where the file should be
  const Locations where{(dir.Path() / "user/ports").string(),
                        dir.Write("etc/ports", "COM2 = /dev/s2\n")};
  const PortMap map(where, From({}));
  // Has to hold before the first problem is read on the next line.
  ASSERT_EQ(map.Problems().size(), 1u);
  EXPECT_EQ(map.Problems()[0].Text(), where.user_map + ": not a regular file; map skipped");
  EXPECT_EQ(map.Resolve(2).device, "/dev/s2");

  // A file that does not exist and an empty path are both normal, so neither is reported, unlike
  // the directory above.
  const PortMap missing(Locations{(dir.Path() / "none").string(), ""}, From({}));
  EXPECT_TRUE(missing.Problems().empty());
  EXPECT_FALSE(missing.UserMap().present);
}

TEST(PortMapLocations, ConfigHomeThenHome) {
  struct Case {
    Environment env;
    std::string user_map;
  };
  // A relative or empty XDG_CONFIG_HOME counts as unset and HOME decides. With neither variable
  // there is no user map, shown as an empty path, while the system map stays the same in every
  // row.
  const Case cases[] = {
      {{{"XDG_CONFIG_HOME", "/x/cfg"}, {"HOME", "/home/u"}}, "/x/cfg/vardlink/ports"},
      {{{"HOME", "/home/u"}}, "/home/u/.config/vardlink/ports"},
      {{{"XDG_CONFIG_HOME", "relative"}, {"HOME", "/home/u"}}, "/home/u/.config/vardlink/ports"},
      {{{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u"}}, "/home/u/.config/vardlink/ports"},
      {{}, ""}};
  for (const Case& c : cases) {
    const Locations where = DefaultLocations(From(c.env));
    EXPECT_EQ(where.user_map, c.user_map);
    EXPECT_EQ(where.system_map, "/etc/vardlink/ports");
  }
}

}  // namespace
}  // namespace vardlink::port_map
