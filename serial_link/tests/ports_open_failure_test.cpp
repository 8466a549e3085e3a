// SPDX-License-Identifier: MIT
// What a failed open tells beyond the system's text: which mapping chose a
// device that is not there, and who holds a busy one.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "child_process.h"
#include "device_access.h"
#include "device_holder.h"

namespace vardlink::port_map {
namespace {

namespace fs = std::filesystem;
using test::HoldingChild;

constexpr char kRunTool[] = "Run \"vardlink-ports\" to see the serial devices present, and ";

TEST(OpenFailureText, NamesTheMappingOfADeviceThatIsNotThere) {
  const std::string user_map = "/home/ana/.config/vardlink/ports";
  struct Case {
    Resolution port;
    std::string what;
    int error;
    std::string text;
  };
  const Case cases[] = {
      {{3, "/dev/ttyUSB7", Origin::kUserMap, user_map},
       "/dev/ttyUSB7",
       ENOENT,
       "/dev/ttyUSB7: E\nCOM3 is /dev/ttyUSB7 as the user map " + user_map + " says. " + kRunTool +
           "\"vardlink-ports set COM3 DEVICE\" to map one."},
      {{5, "/dev/ttyACM0", Origin::kSystemMap, "/etc/vardlink/ports"},
       "/dev/ttyACM0",
       ENODEV,
       "/dev/ttyACM0: E\nCOM5 is /dev/ttyACM0 as the system map /etc/vardlink/ports says. " +
           std::string(kRunTool) + "\"vardlink-ports set COM5 DEVICE\" to map one."},
      // A UART placeholder without hardware refuses with EIO.
      {{4, "/dev/ttyS3", Origin::kDefault, ""},
       "/dev/ttyS3",
       EIO,
       "/dev/ttyS3: E\nCOM4 is /dev/ttyS3 by default, as no variable or port map names it. " +
           std::string(kRunTool) + "\"vardlink-ports set COM4 DEVICE\" to map one."},
      {{1, "socket://till-3:2001", Origin::kVariable, "VARDLINK_COM1"},
       "till-3:2001",
       ECONNREFUSED,
       "till-3:2001: E\nCOM1 is socket://till-3:2001 as the variable VARDLINK_COM1 says. " +
           std::string(kRunTool) + "set VARDLINK_COM1 to one."},
      // Errors that are not about a missing device add nothing.
      {{2, "/tmp/file", Origin::kVariable, "VARDLINK_COM2"}, "/tmp/file", ENOTTY, "/tmp/file: E"},
      {{1, "/dev/pts/3", Origin::kVariable, "VARDLINK_COM1"},
       "/dev/pts/3 (the controlling terminal of a session)",
       EBUSY,
       "/dev/pts/3 (the controlling terminal of a session): E"},
      // Busy, and nobody to name.
      {{1, "/nonexistent/tty", Origin::kVariable, "VARDLINK_COM1"},
       "/nonexistent/tty",
       EBUSY,
       "/nonexistent/tty: E\nAnother program has it open: close that program, or pick another "
       "port."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OpenErrorText(c.port, c.what, c.error, "E"), c.text) << c.what;
  }
}

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "holder-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& Path() const { return path_; }
  void Write(const fs::path& name, const std::string& text) const {
    fs::create_directories((path_ / name).parent_path());
    std::ofstream(path_ / name) << text;
  }

 private:
  fs::path path_;
};

// A child that opens `path` (and takes its flock when asked), names itself
// `name` and reports its pid.
HoldingChild Holding(const std::string& path, bool lock, const char* name) {
  return HoldingChild([=] {
    prctl(PR_SET_NAME, name);
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 || (lock && flock(fd, LOCK_EX | LOCK_NB) != 0)) return std::string("failed");
    return std::to_string(getpid());
  });
}

// The real /proc: the holder of the flock, found even under another name of
// the node (a hard link, which no descriptor link shows), and a process that
// has the node open without a lock.
TEST(DeviceHolder, FoundThroughTheLockAndThroughOpenDescriptors) {
  TempDir dir;
  const std::string device = (dir.Path() / "device").string();
  const std::string other_name = (dir.Path() / "other-name").string();
  dir.Write("device", "");
  ASSERT_EQ(link(device.c_str(), other_name.c_str()), 0);
  struct Case {
    std::string path;
    bool lock;
    const char* name;
  };
  const Case cases[] = {{other_name, true, "lock-holder"}, {device, false, "open-holder"}};
  for (const Case& c : cases) {
    HoldingChild holder = Holding(device, c.lock, c.name);
    ASSERT_NE(holder.Report(), "failed");
    const std::optional<Holder> found = FindHolder(c.path);
    ASSERT_TRUE(found) << c.name;
    EXPECT_EQ(std::to_string(found->pid), holder.Report());
    EXPECT_EQ(found->program, c.name);
  }
  EXPECT_FALSE(FindHolder(device));  // both gone
}

// A tree in the form of /proc beside a lock directory: which source counts
// first, and that processes no longer running are passed over.
TEST(DeviceHolder, LockThenLockFileThenOpenDescriptorsPassingOverTheGone) {
  TempDir dir;
  dir.Write("ttyUSB0", "");
  const fs::path device = fs::canonical(dir.Path() / "ttyUSB0");
  struct stat st {};
  ASSERT_EQ(stat(device.c_str(), &st), 0);
  char node[64];
  std::snprintf(node, sizeof node, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  const std::string on_device = std::string(node) + " 0 EOF\n";
  // Running: 100 minicom, 200 screen (has it open), 300 picocom; 400 is gone.
  struct Case {
    std::string locks;
    std::string lock_file;
    int expected;  // 0: none
  };
  const Case cases[] = {
      {"1: FLOCK  ADVISORY  WRITE 100 " + on_device, "       300\n", 100},
      // A waiter, a POSIX lock and another node's flock do not hold it.
      {"1: FLOCK  ADVISORY  WRITE 100 00:01:1 0 EOF\n1: -> FLOCK  ADVISORY  WRITE 100 " +
           on_device + "2: POSIX  ADVISORY  WRITE 100 " + on_device,
       "       300\n", 300},
      {"1: FLOCK  ADVISORY  WRITE 400 " + on_device, "       400\n", 200},
  };
  for (const Case& c : cases) {
    TempDir tree;
    const HolderSources sources{(tree.Path() / "proc").string(), (tree.Path() / "lock").string()};
    tree.Write("proc/locks", c.locks);
    tree.Write("lock/LCK..ttyUSB0", c.lock_file);
    tree.Write("proc/100/comm", "minicom\n");
    tree.Write("proc/200/comm", "screen\n");
    tree.Write("proc/300/comm", "picocom\n");
    fs::create_directories(tree.Path() / "proc/200/fd");
    fs::create_symlink(device, tree.Path() / "proc/200/fd/5");
    const std::optional<Holder> found = FindHolder(device.string(), sources);
    ASSERT_TRUE(found) << c.expected;
    EXPECT_EQ(found->pid, c.expected);
  }

  // This process comes after any other, and is named when it alone has it.
  TempDir tree;
  const HolderSources sources{(tree.Path() / "proc").string(), (tree.Path() / "lock").string()};
  const fs::path self = tree.Path() / "proc" / std::to_string(getpid());
  tree.Write(self / "comm", "till\n");
  fs::create_directories(self / "fd");
  fs::create_symlink(device, self / "fd/3");
  EXPECT_EQ(FindHolder(device.string(), sources)->pid, getpid());
  tree.Write("proc/200/comm", "screen\n");
  fs::create_directories(tree.Path() / "proc/200/fd");
  fs::create_symlink(device, tree.Path() / "proc/200/fd/5");
  EXPECT_EQ(FindHolder(device.string(), sources)->pid, 200);
  fs::remove(tree.Path() / "proc/200/fd/5");
  fs::remove(self / "fd/3");
  EXPECT_FALSE(FindHolder(device.string(), sources));
}

}  // namespace
}  // namespace vardlink::port_map
