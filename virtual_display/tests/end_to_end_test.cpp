// SPDX-License-Identifier: MIT
// The real library writes display commands to the virtual display's
// terminal, and the display reacts.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "line_monitor.h"
#include "main_window.h"
#include "terminal_line.h"
#include "test_bytes.h"
#include "vardlink.h"
#include "wait_until.h"

namespace vdisplay::test {
namespace {

// Drives the display window through the real serial library over a pseudo terminal. SetUp creates
// the terminal, hands it to the window and then opens it from the library's side as COM1, so bytes
// sent by the library reach the interpreter and the monitor. Because they arrive asynchronously,
// the tests poll for a result before checking what must already hold by then.
bool ExclusiveFlagSet(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  // A refused open counts as still exclusive. Root can open the terminal despite the flag, so the
  // flag itself is also queried.
  if (fd < 0) return true;
  int exclusive = 0;
  ioctl(fd, TIOCGEXCL, &exclusive);
  close(fd);
  return exclusive != 0;
}

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    auto line = TerminalLine::OpenPseudoTerminal(error);
    ASSERT_TRUE(line) << error;
    // Read before the line is moved into the window, after which the pointer is empty.
    path_ = line->TerminalPath();
    window_ = std::make_unique<MainWindow>(std::move(line), QString());
    // COM1 is the display's terminal, and no other port is ever opened.
    setenv("VARDLINK_COM1", path_.c_str(), 1);
    ASSERT_NE(OpenCom232(0), -1);
    ASSERT_EQ(SetupCom232(9600, 8, 1, 0, 1000), 1);
  }
  void TearDown() override { CloseCom232(); }

  std::string Line(int row) const { return window_->GetInterpreter().State().LineText(row); }
  bool Logged(const std::string& name) const {
    for (const MonitorEntry& e : window_->Monitor().Entries())
      if (e.name == name) return true;
    return false;
  }

  std::string path_;
  std::unique_ptr<MainWindow> window_;
};

TEST_F(EndToEnd, SelfTestButtonBytesShowTheTestScreen) {
  SendByte(0x1F);
  SendByte(0x40);
  EXPECT_TRUE(WaitUntil([&] { return Line(0).starts_with("SELF TEST"); }));
  EXPECT_TRUE(WaitUntil([&] { return Logged("Self test"); }));
}

TEST_F(EndToEnd, MemoLineSentAsOneStringIsDecoded) {
  std::vector<uint8_t> memo =
      Text("TALVEN Quenvale Zelm") + Hex("1B 51 43") + Text("roll at line2 !") + Hex("0D");
  SendString(memo.data(), static_cast<int32_t>(memo.size()));
  EXPECT_TRUE(WaitUntil([&] { return Line(1).starts_with("roll at line2 !"); }));
  // Needs no wait, as these bytes precede the message already seen.
  EXPECT_EQ(Line(0), "TALVEN Quenvale Zelm");
  EXPECT_TRUE(WaitUntil([&] { return Logged("Lower line running message") && Logged("Text"); }));
}

TEST_F(EndToEnd, TextRunIsLoggedWhenTheLineGoesQuiet) {
  std::vector<uint8_t> abc = Text("abc");
  SendString(abc.data(), 3);
  EXPECT_TRUE(WaitUntil([&] { return Line(0).starts_with("abc"); }));
  // Nothing follows the text to end its run, so the entry appears only through the idle flush; the
  // timeout leaves room for several idle periods.
  EXPECT_TRUE(WaitUntil([&] { return Logged("Text"); }, 3 * MainWindow::kIdleFlushMs + 2000));
}

TEST_F(EndToEnd, PortCanBeClosedAndOpenedAgain) {
  SendByte('x');
  EXPECT_TRUE(WaitUntil([&] { return Line(0).starts_with("x"); }));
  CloseCom232();
  // The library opened the terminal exclusively; left set, the flag would
  // refuse its next open to anyone but root.
  EXPECT_TRUE(WaitUntil([&] { return !ExclusiveFlagSet(path_); }));
  ASSERT_NE(OpenCom232(0), -1);
  SendByte(0x0C);
  EXPECT_TRUE(WaitUntil([&] { return Logged("Clear display"); }));
  EXPECT_EQ(Line(0), std::string(20, ' '));
}

}  // namespace
}  // namespace vdisplay::test
