// SPDX-License-Identifier: MIT
// vardlink-ports on a temporary device tree: pseudo-terminals stand for the
// devices, symbolic links for their sysfs entries and by-id names.
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "port_map.h"
#include "ports_tool.h"
#include "project_version.h"

namespace vardlink::ports_tool {
namespace {

namespace fs = std::filesystem;

// Name of the by-id link to ttyUSB0 in the tree. Tests also pass it bare to "set", as a user would
// copy it from the list.
constexpr char kById[] = "usb-FTDI_FT232R_USB_UART_A10K1-if00-port0";

// The terminal end of a fresh pseudo-terminal pair.
class Pty {
 public:
  // The path stays empty if any step fails, which SetUp checks for. It is copied because ptsname
  // returns a buffer that a later call may overwrite. The master stays open as long as the object
  // lives: once it closes, the terminal end is hung up and the path no longer leads to a usable
  // device.
  Pty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) path_ = ptsname(master_);
  }
  ~Pty() { close(master_); }
  const std::string& Path() const { return path_; }

 private:
  int master_ = -1;
  std::string path_;
};

// Empty parts in the middle are kept, but a separator at the very end adds none, so the list's
// closing newline makes no extra row.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
  return parts;
}

// Pseudo-terminals get their group from the host's set-up, so the expected GROUP column is looked
// up, not fixed. A group without a name is given by its number.
std::string GroupOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  const group* g = getgrgid(st.st_gid);
  return g ? g->gr_name : std::to_string(st.st_gid);
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
}

// sys/ and dev/ with a USB adapter (ttyUSB0), an on-board port (ttyS0), a
// UART placeholder (ttyS1) and a virtual console (tty0).
class DeviceTree : public ::testing::Test {
 protected:
  // Builds the tree afresh for each test. Link targets are relative to the folder that holds the
  // link, so the number of "../" steps must follow the depth of that folder; moving an entry means
  // counting them again.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "device-tree-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    roots_ = {(root_ / "sys").string(), (root_ / "dev").string()};
    // Checked before anything links to the terminals, as an empty path would give links that lead
    // nowhere.
    ASSERT_FALSE(usb_.Path().empty() || onboard_.Path().empty());

    const fs::path sys = root_ / "sys";
    const fs::path usb_device = sys / "devices/pci0000:00/usb1/1-1";
    const fs::path usb_tty = usb_device / "1-1:1.0/ttyUSB0";
    fs::create_directories(usb_tty);
    fs::create_directories(sys / "bus/usb-serial/drivers/ftdi_sio");
    fs::create_directories(sys / "bus/pnp/drivers/serial");
    fs::create_directories(sys / "devices/pnp0/00:04");
    Write(usb_device / "idVendor", "0403\n");
    Write(usb_device / "idProduct", "6001\n");
    Write(usb_device / "manufacturer", "FTDI\n");
    Write(usb_device / "product", "FT232R USB UART\n");
    // The folder of ttyUSB0 lies six levels below sys, hence six steps up. The last part of the
    // target, ftdi_sio, is what the DRIVER column shows.
    fs::create_directory_symlink("../../../../../../bus/usb-serial/drivers/ftdi_sio",
                                 usb_tty / "driver");
    fs::create_directory_symlink("../../../bus/pnp/drivers/serial",
                                 sys / "devices/pnp0/00:04/driver");
    // tty0 gets no "device" link below, which sets it apart from the other three.
    for (const char* name : {"ttyUSB0", "ttyS0", "ttyS1", "tty0"}) {
      fs::create_directories(sys / "class/tty" / name);
    }
    fs::create_directory_symlink("../../../devices/pci0000:00/usb1/1-1/1-1:1.0/ttyUSB0",
                                 sys / "class/tty/ttyUSB0/device");
    fs::create_directory_symlink("../../../devices/pnp0/00:04", sys / "class/tty/ttyS0/device");
    // ttyS1 shares the device and driver of ttyS0 and has an entry in dev as well, so only its
    // type of 0 tells the placeholder from a real port.
    fs::create_directory_symlink("../../../devices/pnp0/00:04", sys / "class/tty/ttyS1/device");
    Write(sys / "class/tty/ttyS0/type", "4\n");
    Write(sys / "class/tty/ttyS1/type", "0\n");

    const fs::path dev = root_ / "dev";
    fs::create_directories(dev / "serial/by-id");
    // Links to pseudo-terminals give character devices that can be opened without the privileges
    // that making device nodes takes.
    fs::create_symlink(usb_.Path(), dev / "ttyUSB0");
    fs::create_symlink(onboard_.Path(), dev / "ttyS0");
    fs::create_symlink(onboard_.Path(), dev / "ttyS1");
    fs::create_symlink(usb_.Path(), dev / "tty0");
    fs::create_symlink("../../ttyUSB0", dev / "serial/by-id" / kById);

    // The user map comes first, then the system map. Neither file exists yet, nor its folder: a
    // test writes the map itself or leaves "set" to create it.
    locations_ = {(root_ / "config/vardlink/ports").string(), (root_ / "etc/ports").string()};
  }
  void TearDown() override { fs::remove_all(root_); }

  static void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }

  struct Result {
    int code;
    std::string out, err;
  };
  // Runs the tool inside the test process on the temporary tree and maps. Variables are looked up
  // in env_ alone, so a VARDLINK_COMn set on the host changes nothing. The pointer handed back
  // belongs to env_, which must not change during the run.
  Result Run(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    // The namespace is needed: a plain Run would find this member function instead.
    const int code = ports_tool::Run(args, roots_, locations_,
                                     [this](const char* name) -> const char* {
                                       const auto it = env_.find(name);
                                       return it == env_.end() ? nullptr : it->second.c_str();
                                     },
                                     {out, err});
    return {code, out.str(), err.str()};
  }
  std::string Dev(const std::string& name) const { return (root_ / "dev" / name).string(); }

  fs::path root_;
  Roots roots_;
  port_map::Locations locations_;
  std::map<std::string, std::string> env_;
  // Made before SetUp and closed after TearDown, so the links in the tree lead to live terminals
  // throughout a test.
  Pty usb_, onboard_;
};

TEST_F(DeviceTree, ListShowsDevicesTheirIdentityAccessAndPorts) {
  Write(locations_.user_map, "COM3 = " + Dev("serial/by-id/") + kById +
                                 "\nCOM9 = /dev/x\nbad\nCOM6 = rfc2217://bench:2217\n");
  Write(locations_.system_map, "COM5 = /nonexistent/ttyUSB7\n");
  // COM2 names the adapter by its plain path and COM3 by its by-id link. Both must end up in the
  // one row of ttyUSB0, as "COM2,COM3" with the sources "variable,user map" in the same order.
  env_["VARDLINK_COM2"] = Dev("ttyUSB0");
  const Pty loose;  // a terminal that sysfs does not list
  env_["VARDLINK_COM4"] = loose.Path();

  const Result r = Run({"list", "--tsv"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find(locations_.user_map + ":3: "), std::string::npos) << r.err;

  std::map<std::string, std::vector<std::string>> rows;
  for (const std::string& line : Split(r.out, '\n')) {
    const std::vector<std::string> fields = Split(line, '\t');
    // An unknown value is printed as "-", so each row has all nine columns.
    ASSERT_EQ(fields.size(), 9u) << line;
    rows[fields[0]] = fields;
  }
  const std::string group = GroupOf(usb_.Path());
  using Row = std::vector<std::string>;
  // The comparison is of the whole map: ttyS1 and tty0 are not in it, so listing either fails the
  // test. Devices that only a map or a variable names get rows too, even when absent.
  const std::map<std::string, Row> expected = {
      {"DEVICE",
       {"DEVICE", "BY-ID", "DRIVER", "USB-ID", "PRODUCT", "OPEN", "GROUP", "COM", "FROM"}},
      {Dev("ttyUSB0"),
       {Dev("ttyUSB0"), kById, "ftdi_sio", "0403:6001", "FTDI FT232R USB UART", "yes", group,
        "COM2,COM3", "variable,user map"}},
      {Dev("ttyS0"), {Dev("ttyS0"), "-", "serial", "-", "-", "yes", group, "-", "-"}},
      {"/dev/x", {"/dev/x", "-", "-", "-", "-", "absent", "-", "COM9", "user map"}},
      {loose.Path(), {loose.Path(), "-", "-", "-", "-", "yes", group, "COM4", "variable"}},
      {"rfc2217://bench:2217",
       {"rfc2217://bench:2217", "-", "-", "-", "-", "network", "-", "COM6", "user map"}},
      {"/nonexistent/ttyUSB7",
       {"/nonexistent/ttyUSB7", "-", "-", "-", "-", "absent", "-", "COM5", "system map"}}};
  EXPECT_EQ(rows, expected) << r.out;

  // Options without a command mean "list". The JSON gives the full path of the by-id link where
  // the table gives only its name.
  const Result json = Run({"--json"});
  ASSERT_EQ(json.code, 0);
  EXPECT_NE(json.out.find("\"by_id\": \"" + Dev("serial/by-id/") + kById + "\""), std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("{\"port\": \"COM3\", \"from\": \"user map\", \"source\": \"" +
                          locations_.user_map + "\"}"),
            std::string::npos)
      << json.out;
}

TEST_F(DeviceTree, SetPrefersTheStableNameAndKeepsTheRestOfTheMap) {
  Write(locations_.user_map,
        "# bench\nCOM1 = /dev/ttyACM0\nCOM3 = /dev/old  # was\n\nCOM3 = /dev/dup\nCOM4 = /x\n");
  // The port name is taken in lower case too. The first COM3 line is rewritten where it stands and
  // loses its "# was" remark, the second COM3 line goes, and the comment, the blank line and the
  // other ports stay as they were.
  Result r = Run({"set", "com3", Dev("ttyUSB0")});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(ReadFile(locations_.user_map), "# bench\nCOM1 = /dev/ttyACM0\nCOM3 = " +
                                               Dev("serial/by-id/") + kById + "\n\nCOM4 = /x\n");

  r = Run({"unset", "COM1"});
  ASSERT_EQ(r.code, 0) << r.err;
  r = Run({"set", "COM12", "ttyS0"});  // a bare name is a device under /dev
  ASSERT_EQ(r.code, 0) << r.err;
  r = Run({"set", "COM4", kById});  // or the stable name as the list shows it
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // COM4 is replaced in place while COM12, new to the map, goes to the end. ttyS0 has no by-id
  // link, so its path under dev is written.
  EXPECT_EQ(ReadFile(locations_.user_map), "# bench\nCOM3 = " + Dev("serial/by-id/") + kById +
                                               "\n\nCOM4 = " + Dev("serial/by-id/") + kById +
                                               "\nCOM12 = " + Dev("ttyS0") + "\n");
  // Only the map and its lock are left in its directory: no temporary file
  // stays behind.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(fs::path(locations_.user_map).parent_path())) {
    left.push_back(entry.path().filename().string());
  }
  // A directory is read in no particular order.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"ports", "ports.lock"}));
}

// Both are warnings only: the map is written and the exit code is 0. The second case replaces the
// line of the first, so the map holds one line each time.
TEST_F(DeviceTree, SetWarnsOnAnAbsentDeviceAndTellsAVariableWins) {
  env_["VARDLINK_COM2"] = "/dev/elsewhere";
  struct Case {
    std::vector<std::string> args;
    std::string line, warning;
  };
  const Case cases[] = {
      {{"set", "COM2", "/nonexistent/ttyUSB9"},
       "COM2 = /nonexistent/ttyUSB9",
       "/nonexistent/ttyUSB9 does not exist now"},
      {{"set", "COM2", "rfc2217://bench:2217"},
       "COM2 = rfc2217://bench:2217",
       "VARDLINK_COM2 is set (/dev/elsewhere) and takes precedence"},
  };
  for (const Case& c : cases) {
    const Result r = Run(c.args);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadFile(locations_.user_map), c.line + "\n");
    EXPECT_NE(r.err.find(c.warning), std::string::npos) << r.err;
  }
}

// Code 2 is for a command line that is wrong in itself, code 1 for a well-formed request that
// could not be carried out. After "--" nothing is an option any more, so "--json" is then taken
// for a command.
TEST_F(DeviceTree, ExitCodesAndOneLineFailures) {
  Write(root_ / "plain", "not a device\n");
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string err;
  };
  const Case cases[] = {
      {{"--version"}, 0, ""},
      {{"-V"}, 0, ""},
      {{"--help"}, 0, ""},
      {{"-h"}, 0, ""},
      {{"--", "list"}, 0, ""},
      {{"list", "--tsv"}, 0, ""},
      {{"-x"}, 2, "unknown option '-x'"},
      {{"--json=yes"}, 2, "option '--json' takes no value"},
      {{"--", "--json"}, 2, "unknown command '--json'"},
      {{"unset", "COM7"}, 0, ""},  // nothing to remove
      {{"frob"}, 2, "unknown command 'frob'"},
      {{"--frob"}, 2, "unknown option '--frob'"},
      {{"list", "extra"}, 2, "'list' takes no arguments"},
      {{"set", "COM17", "/dev/ttyUSB0"}, 2, "'COM17' is not a port name (COM1 to COM16)"},
      {{"set", "COM3"}, 2, "'set' takes COMn and DEVICE"},
      {{"unset"}, 2, "'unset' takes COMn"},
      {{"set", "COM3", "dev/ttyUSB0"}, 2, "give the device's absolute path"},
      {{"set", "COM3", (root_ / "plain").string()}, 1, "not a character device"},
      {{"set", "COM3", "rfc2217://bench"}, 2, "'rfc2217://bench': no port"},
      {{"set", "COM3", "telnet://bench:23"}, 2, "not rfc2217://HOST:PORT or socket://HOST:PORT"},
  };
  for (const Case& c : cases) {
    const Result r = Run(c.args);
    EXPECT_EQ(r.code, c.code) << c.args[0];
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    // A wrong command line may add a second line that points to the help; a failed request may
    // not.
    if (c.code == 1) {
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
  }
  EXPECT_EQ(Run({"--version"}).out, std::string("vardlink-ports ") + SKARNEL_VERSION + "\n");
  EXPECT_EQ(Run({"-h"}).out, Run({"--help"}).out);
  EXPECT_EQ(Run({"--frob"}).err,
            "vardlink-ports: unknown option '--frob'\nTry 'vardlink-ports --help'.\n");

  // The folder for the map can't be created beneath a plain file, so "set" fails after it has
  // already warned that /dev/x is absent.
  locations_.user_map = (root_ / "plain/vardlink/ports").string();  // a file where a folder goes
  const Result r = Run({"set", "COM3", "/dev/x"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err.find("vardlink-ports: "), 0u) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;  // the warning, the failure
}

// Names from outside (a map's lines, sysfs) reach the terminal without the
// control bytes a terminal acts on, and the JSON stays valid UTF-8.
TEST_F(DeviceTree, ListEscapesControlBytesAndBadUtf8) {
  // The first line is a valid entry whose device name holds an ESC and a byte that is not UTF-8;
  // the second has its ESC in a bad port name. That covers both the table and the error output.
  Write(locations_.user_map, "COM7 = /dev/\x1b[31mred\xff\nCOM\x1b]0;x = /dev/y\n");
  const Result table = Run({"list"});
  ASSERT_EQ(table.code, 0) << table.err;
  EXPECT_EQ((table.out + table.err).find('\x1b'), std::string::npos) << table.out << table.err;
  EXPECT_NE(table.out.find("/dev/\\x1B[31mred\xEF\xBF\xBD "), std::string::npos) << table.out;
  EXPECT_NE(table.err.find("\"COM\\x1B]0;x\" is not a port name"), std::string::npos) << table.err;

  const Result json = Run({"--json"});
  ASSERT_EQ(json.code, 0) << json.err;
  EXPECT_NE(json.out.find("\"device\": \"/dev/\\u001b[31mred\xEF\xBF\xBD\""), std::string::npos)
      << json.out;
  EXPECT_EQ(json.out.find('\xff'), std::string::npos) << json.out;
}

// A map that is not a regular file, or is larger than the library reads, is
// refused and left as it is: set never blocks on it, reads it without end or
// replaces it.
TEST_F(DeviceTree, SetRefusesAMapThatIsNoRegularFile) {
  const fs::path map = locations_.user_map;
  fs::create_directories(map.parent_path());
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string err;
  };
  // Opening a FIFO to read normally waits for a writer, and none ever comes here, so a "set" that
  // did so would hang the test. The large map is a single byte over the limit, 65537 bytes.
  const Case cases[] = {
      {"fifo", [&] { ASSERT_EQ(mkfifo(map.c_str(), 0644), 0); }, "not a regular file"},
      {"terminal", [&] { fs::create_symlink(usb_.Path(), map); }, "not a regular file"},
      {"large", [&] { Write(map, std::string(port_map::kMaxMapBytes + 1, '#')); },
       "larger than 65536 bytes"},
  };
  for (const Case& c : cases) {
    fs::remove(map);
    c.make();
    // Looks at the name itself and not at what a link leads to: a map replaced by a new file would
    // turn the link into a regular file.
    const auto before = fs::symlink_status(map).type();
    const Result r = Run({"set", "COM3", "/dev/x"});
    EXPECT_EQ(r.code, 1) << c.name;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(fs::symlink_status(map).type(), before) << c.name;
    EXPECT_TRUE(fs::is_character_file(usb_.Path())) << c.name;
  }
  // Relies on "large" being the last case, whose map is still in place.
  EXPECT_EQ(fs::file_size(map), port_map::kMaxMapBytes + 1);
}

// Edits started at the same instant by separate processes all arrive.
TEST_F(DeviceTree, SetsAtTheSameTimeLoseNoEdit) {
  constexpr int kProcesses = 8;
  constexpr int kRounds = 10;
  for (int round = 0; round < kRounds; ++round) {
    fs::remove(locations_.user_map);
    // The pipe is the starting gate: nothing is ever written to it, and the children's reads
    // return only when its last write end is closed.
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    std::vector<pid_t> children;
    for (int i = 1; i <= kProcesses; ++i) {
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        // A child that kept its own copy of the write end would hold the gate shut and wait
        // forever.
        close(start[1]);
        char byte;
        while (read(start[0], &byte, 1) < 0 && errno == EINTR) {
        }
        // Leaves at once with the tool's exit code. An ordinary return would run the rest of the
        // test and TearDown in the child, removing the tree under the other processes.
        _exit(Run({"set", "COM" + std::to_string(i), "/dev/x" + std::to_string(i)}).code);
      }
      children.push_back(pid);
    }
    close(start[0]);
    close(start[1]);  // all start at once
    for (const pid_t pid : children) {
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    const port_map::MapFile map = port_map::ReadMap(locations_.user_map);
    EXPECT_EQ(map.entries.size(), static_cast<size_t>(kProcesses)) << "round " << round << "\n"
                                                                   << ReadFile(locations_.user_map);
  }
}

}  // namespace
}  // namespace vardlink::ports_tool
