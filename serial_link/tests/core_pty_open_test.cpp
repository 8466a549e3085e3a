// SPDX-License-Identifier: MIT
// Opening ports on pseudo-terminals: which device, exclusive use, the
// system's texts for failures.
#include <fcntl.h>
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "child_process.h"
#include "presenter_recorder.h"
#include "pty_peer.h"
#include "vardlink.h"

namespace vardlink::test {
namespace {

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

// Whether the terminal refuses opens by anyone but root (TIOCEXCL).
bool Exclusive(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  int exclusive = 0;
  ioctl(fd, TIOCGEXCL, &exclusive);
  close(fd);
  return exclusive != 0;
}

class PtyOpen : public ::testing::Test {
 protected:
  UnmappedComs unmapped;  // a mistaken port number fails instead of reaching a device
  PresenterRecorder presenter;
  void TearDown() override { CloseCom232(); }

  std::string OnlyMessage() const {
    if (presenter.Messages().size() != 1)
      return "<" + std::to_string(presenter.Messages().size()) + " messages>";
    EXPECT_EQ(presenter.Messages()[0].title, "Error");
    return presenter.Messages()[0].text;
  }
};

TEST_F(PtyOpen, PortArgumentSelectsDeviceAndMode) {
  struct Case {
    int32_t argument;
    int com;
    bool rs485;
  };
  const Case cases[] = {{0, 1, false},  {9, 10, false}, {15, 16, false}, {16, 1, true},
                        {31, 16, true}, {32, 1, true},  {-1, 16, false}};
  for (const Case& c : cases) {
    PtyPeer peer(c.com);
    ASSERT_GE(OpenCom232(c.argument), 3) << c.argument;
    EXPECT_EQ(RS485(), c.rs485) << c.argument;
    EXPECT_TRUE(SendByte(0x5A));
    EXPECT_EQ(peer.ReadExactly(1, 1s), Bytes{0x5A}) << c.argument;
    CloseCom232();
  }
  EXPECT_TRUE(presenter.Messages().empty());
}

TEST_F(PtyOpen, LineIsRawFromTheMomentOfOpening) {
  PtyPeer peer(1);
  const termios before = peer.TerminalSettings();
  ASSERT_GE(OpenCom232(0), 3);
  const termios t = peer.TerminalSettings();
  EXPECT_EQ(t.c_lflag & (ECHO | ECHONL | ICANON | ISIG | IEXTEN), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | PARMRK), 0u);
  EXPECT_EQ(t.c_cflag & (CSIZE | CREAD | CLOCAL | CRTSCTS), CS8 | CREAD | CLOCAL);
  EXPECT_EQ(cfgetospeed(&t), cfgetospeed(&before));
}

TEST_F(PtyOpen, HandleIsNeverAStandardDescriptor) {
  PtyPeer peer(1);
  const ChildResult child = RunInChild([] {
    close(0);
    close(2);
    return std::to_string(OpenCom232(0));
  });
  EXPECT_EQ(child.exit_code, 0);
  EXPECT_GE(std::atoi(child.output.c_str()), 3) << child.output;
}

TEST_F(PtyOpen, PortHeldByAnotherProcessFailsWithTheSystemTextAndTheHolder) {
  PtyPeer peer(1);
  HoldingChild holder([] {
    prctl(PR_SET_NAME, "till-display");
    return OpenCom232(0) >= 3 ? std::to_string(getpid()) : std::string("failed");
  });
  ASSERT_GT(std::atoi(holder.Report().c_str()), 0) << holder.Report();

  EXPECT_EQ(OpenCom232(0), -1);
  EXPECT_EQ(OnlyMessage(), peer.TerminalPath() + ": Device or resource busy\ntill-display (pid " +
                               holder.Report() +
                               ") has it open: close that program, or pick another port.");
  EXPECT_FALSE(SendByte(0x41));
  EXPECT_TRUE(peer.Read(1, 100ms).empty());

  holder.Release();
  EXPECT_GE(OpenCom232(0), 3);
}

TEST_F(PtyOpen, NewOpenClosesTheFirstPortFirst) {
  PtyPeer first(1), second(2);
  ASSERT_GE(OpenCom232(0), 3);
  EXPECT_FALSE(FreeToLock(first.TerminalPath()));
  ASSERT_GE(OpenCom232(1), 3);
  EXPECT_TRUE(FreeToLock(first.TerminalPath()));
  EXPECT_TRUE(SendByte(0x32));
  EXPECT_EQ(second.ReadExactly(1, 1s), Bytes{0x32});
  EXPECT_TRUE(first.Read(1, 50ms).empty());

  EXPECT_EQ(OpenCom232(2), -1);  // COM3 is unmapped: nothing is open afterwards
  EXPECT_TRUE(FreeToLock(second.TerminalPath()));
  EXPECT_FALSE(SendByte(0x33));
}

TEST_F(PtyOpen, MissingDeviceAndNonTerminalShowTheDeviceAndTheSystemText) {
  EXPECT_EQ(OpenCom232(0), -1);
  EXPECT_EQ(OnlyMessage(),
            "/nonexistent/vardlink-com1: No such file or directory\nCOM1 is "
            "/nonexistent/vardlink-com1 as the variable VARDLINK_COM1 says. Run \"vardlink-ports\" "
            "to see the serial devices present, and set VARDLINK_COM1 to one.");

  char path[] = "/tmp/vardlink-not-a-tty-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  setenv("VARDLINK_COM2", path, 1);
  EXPECT_EQ(OpenCom232(1), -1);
  unlink(path);
  ASSERT_EQ(presenter.Messages().size(), 2u);
  EXPECT_EQ(presenter.Messages()[1].text, std::string(path) + ": Inappropriate ioctl for device");
}

// What a user outside the device's group is told: the device, the system's
// text and, when the group may open it, how to join the group. The child
// drops from root to "nobody" (uid and gid 65534, no other groups).
TEST_F(PtyOpen, DeviceWithoutAccessNamesTheDeviceAndTheGroupToJoin) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the device away and drop to nobody";
  const group* dialout = getgrnam("dialout");
  if (!dialout) GTEST_SKIP() << "no group dialout to own the device";
  struct Case {
    gid_t owner_group;
    mode_t mode;
    std::string advice;
  };
  const Case cases[] = {
      {dialout->gr_gid, 0660,
       "\nThe device belongs to group dialout: join it with \"sudo usermod -aG dialout $USER\", "
       "then log in again."},
      {dialout->gr_gid, 0600, ""},  // the group may not open it either
      {0, 0660, ""},                // root's group is no advice
  };
  for (const Case& c : cases) {
    PtyPeer peer(1);
    ASSERT_EQ(chown(peer.TerminalPath().c_str(), 0, c.owner_group), 0);
    ASSERT_EQ(chmod(peer.TerminalPath().c_str(), c.mode), 0);
    const ChildResult child = RunInChild([] {
      if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) {
        return std::string("skip");
      }
      std::string shown;
      static std::string* sink = &shown;
      VardlinkSetMessagePresenter([](const char*, const char* text) { *sink = text; });
      return OpenCom232(0) == -1 ? shown : std::string("opened");
    });
    if (child.output == "skip")
      GTEST_SKIP() << "cannot drop root privileges to test a refused open";
    EXPECT_EQ(child.output, peer.TerminalPath() + ": Permission denied" + c.advice) << c.mode;
  }
}

TEST_F(PtyOpen, CloseReleasesTheExclusiveUseForTheNextOpen) {
  PtyPeer peer(1);
  ASSERT_GE(OpenCom232(0), 3);
  EXPECT_TRUE(Exclusive(peer.TerminalPath()));
  CloseCom232();
  EXPECT_FALSE(Exclusive(peer.TerminalPath()));
  EXPECT_TRUE(FreeToLock(peer.TerminalPath()));
}

}  // namespace
}  // namespace vardlink::test
