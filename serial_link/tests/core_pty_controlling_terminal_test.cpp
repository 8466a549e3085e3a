// SPDX-License-Identifier: MIT
// A terminal that is some session's controlling terminal is refused, with a
// message naming it, and left as it was.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "child_process.h"
#include "posix_session.h"
#include "presenter_recorder.h"
#include "pty_peer.h"
#include "vardlink.h"

namespace vardlink::test {
namespace {

TEST(ControllingTerminal, TtyNrIsTheSeventhFieldAfterTheCommandName) {
  struct Case {
    const char* line;
    std::optional<unsigned long> tty_nr;
  };
  const Case cases[] = {
      {"1234 (bash) S 1000 1234 1234 34816 1234 4194560 100 0", 34816},
      {"99 (a b) c) (d) R 1 2 3 1025 5 0", 1025},
      {"7 ((sd-pam)) S 1 7 7 0 -1 1077936448", 0},
      {"8 (odd) S 1 8 8 -1 -1", 0xFFFFFFFFul},
      {"3 (x) S 1 2", std::nullopt},
      {"no name here", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(posix::TtyNrField(c.line), c.tty_nr) << c.line;
  EXPECT_EQ(posix::TtyNrEncoding(makedev(136, 3)), 34819u);
  EXPECT_EQ(posix::TtyNrEncoding(makedev(136, 300)), (300u & 0xFF) | (136u << 8) | (256u << 12));
}

class PtyControllingTerminal : public ::testing::Test {
 protected:
  UnmappedComs unmapped;
  PtyPeer peer{1};
  PresenterRecorder presenter;
  void TearDown() override { CloseCom232(); }
};

TEST_F(PtyControllingTerminal, IsRefusedWhileASessionHasIt) {
  const std::string path = peer.TerminalPath();
  HoldingChild session([&]() -> std::string {
    if (setsid() < 0) return std::string("setsid: ") + std::strerror(errno);
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0) return std::string("open: ") + std::strerror(errno);
    if (ioctl(fd, TIOCSCTTY, 0) != 0) return std::string("TIOCSCTTY: ") + std::strerror(errno);
    return "held";
  });
  ASSERT_EQ(session.Report().substr(0, 4), "held") << session.Report();
  const termios before = peer.TerminalSettings();

  EXPECT_EQ(OpenCom232(0), -1);
  ASSERT_EQ(presenter.Messages().size(), 1u);
  const std::string& text = presenter.Messages()[0].text;
  EXPECT_NE(text.find(path), std::string::npos) << text;
  EXPECT_NE(text.find("controlling terminal"), std::string::npos) << text;
  const termios after = peer.TerminalSettings();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_TRUE(FreeToLock(path));

  session.Release();  // the session ends: the terminal is nobody's now
  EXPECT_GE(OpenCom232(0), 3);
  EXPECT_EQ(presenter.Messages().size(), 1u);
}

}  // namespace
}  // namespace vardlink::test
