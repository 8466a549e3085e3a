// SPDX-License-Identifier: MIT
// A terminal that is some session's controlling terminal is refused, with a
// message naming it, and left as it was.
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <stddef.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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

// The caller's own terminal through its alias /dev/tty (whose own device
// number, 5:0, is nobody's tty_nr) is refused like the terminal itself, and
// left as it was. In a child that has the pseudo-terminal as its own.
TEST_F(PtyControllingTerminal, ItsAliasDevTtyIsRefusedToo) {
  const std::string path = peer.TerminalPath();
  const termios before = peer.TerminalSettings();
  const ChildResult child = RunInChild([&]() -> std::string {
    if (setsid() < 0) return std::string("setsid: ") + std::strerror(errno);
    const int own = open(path.c_str(), O_RDWR);  // a session leader's first terminal
    if (own < 0 || tcgetsid(own) != getsid(0)) return "not the controlling terminal";
    setenv("VARDLINK_COM1", "/dev/tty", 1);
    const int32_t handle = OpenCom232(0);
    std::string report = "OpenCom232 = " + std::to_string(handle);
    for (const Message& m : presenter.Messages()) report += "|" + m.text;
    return report;
  });
  EXPECT_EQ(child.output, "OpenCom232 = -1|/dev/tty (the controlling terminal of a session): " +
                              std::string(std::strerror(EBUSY)));
  const termios after = peer.TerminalSettings();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

// The kernel's answer (the probe) and the scan of /proc agree on a terminal
// that is free, another session's, and the caller's own seen through
// /dev/tty; TIOCGDEV names the terminal behind the alias.
TEST_F(PtyControllingTerminal, ProbeAndScanAgree) {
  const std::string path = peer.TerminalPath();
  struct stat terminal {};
  ASSERT_EQ(stat(path.c_str(), &terminal), 0);
  const ChildResult child = RunInChild([&]() -> std::string {
    std::string report;
    const auto ask = [&](const char* name, const std::string& device) {
      const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) return report += std::string(name) + ": " + std::strerror(errno) + " ";
      const posix::Holder probe = posix::ProbeSessions(fd);
      const bool scan = posix::SessionLeaderHas(posix::TerminalDevice(fd));
      report += std::string(name) +
                (posix::TerminalDevice(fd) == terminal.st_rdev ? "" : " other") +
                (probe == posix::Holder::kSession ? " held"
                 : probe == posix::Holder::kNone  ? " free"
                                                  : " ?") +
                (scan ? " held" : " free") + " ";
      close(fd);
      return report;
    };
    ask("free", path);
    {
      HoldingChild other([&]() -> std::string {
        if (setsid() < 0) return "setsid";
        const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
        return fd >= 0 && ioctl(fd, TIOCSCTTY, 0) == 0 ? "held" : "not held";
      });
      if (other.Report() != "held") return "other session: " + other.Report();
      ask("other", path);
    }
    if (setsid() < 0) return "setsid";
    if (open(path.c_str(), O_RDWR) < 0) return "open";
    ask("own", "/dev/tty");
    return report;
  });
  EXPECT_EQ(child.output, "free free free other held held own held held ");
}

// The probe leaves a free terminal as it found it: still open and working
// for the caller, no session's, and no SIGCHLD reaches the host's handler.
TEST_F(PtyControllingTerminal, ProbeLeavesAFreeTerminalAsItWas) {
  static int children_seen = 0;
  struct sigaction counting {
  }, previous{};
  counting.sa_handler = [](int) { ++children_seen; };
  sigaction(SIGCHLD, &counting, &previous);
  const int fd = open(peer.TerminalPath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(posix::ProbeSessions(fd), posix::Holder::kNone);
  EXPECT_EQ(children_seen, 0);
  sigaction(SIGCHLD, &previous, nullptr);
  EXPECT_EQ(write(fd, "ok", 2), 2);
  EXPECT_EQ(peer.ReadExactly(2, std::chrono::seconds(1)), (std::vector<uint8_t>{'o', 'k'}));
  close(fd);
  EXPECT_GE(OpenCom232(0), 3);
  EXPECT_TRUE(presenter.Messages().empty());
}

// Where a sandbox refuses TIOCSCTTY for every terminal, the probe's EPERM says
// nothing: a free terminal still opens, and one held by a session is still
// found by the scan of /proc.
TEST_F(PtyControllingTerminal, ASandboxThatRefusesTheProbeRefusesNoFreeTerminal) {
  const std::string path = peer.TerminalPath();
  const auto refuse_the_probe = []() -> std::string {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_ioctl, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[1])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, TIOCSCTTY, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return "no_new_privs";
    if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) return "seccomp";
    return "";
  };
  const ChildResult free_terminal = RunInChild([&]() -> std::string {
    if (const std::string failed = refuse_the_probe(); !failed.empty()) return failed;
    const int handle = OpenCom232(0);
    CloseCom232();
    return handle >= 3 ? "opened" : "refused";
  });
  EXPECT_EQ(free_terminal.output, "opened");

  HoldingChild session([&]() -> std::string {
    if (setsid() < 0) return "setsid";
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
    return fd >= 0 && ioctl(fd, TIOCSCTTY, 0) == 0 ? "held" : "not held";
  });
  ASSERT_EQ(session.Report(), "held");
  const ChildResult held_terminal = RunInChild([&]() -> std::string {
    if (const std::string failed = refuse_the_probe(); !failed.empty()) return failed;
    return OpenCom232(0) == -1 ? "refused" : "opened";
  });
  EXPECT_EQ(held_terminal.output, "refused");
}

}  // namespace
}  // namespace vardlink::test
