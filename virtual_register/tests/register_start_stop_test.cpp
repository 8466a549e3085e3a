// SPDX-License-Identifier: MIT
// How vardlink-register starts and ends: in the background once its link is
// ready, cleanly on every stop signal (also while the host does not read),
// and the line clean again for the host after one that left.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "register_line.h"
#include "register_program.h"
#include "vardlink.h"

namespace vregister::test {
namespace {

namespace fs = std::filesystem;

bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// Waits up to ten seconds for `done`.
template <typename Done>
bool WaitFor(Done done) {
  for (int i = 0; i < 1000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

TEST(RegisterStop, EachStopSignalEndsItWithItsLogCompleteAndItsLinkGone) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    TempFile log;
    const std::string link = log.Path() + ".link";
    RegisterProgram program({"--link", link, "--log", log.Path()});
    ASSERT_NE(program.Terminal(), "") << signal;
    ASSERT_TRUE(Exists(link));
    EXPECT_EQ(program.Stop(signal), 0) << strsignal(signal);
    EXPECT_FALSE(Exists(link)) << strsignal(signal);
    EXPECT_FALSE(Exists(link + ".lock")) << strsignal(signal);
    const std::string text = log.Read();
    EXPECT_TRUE(text.ends_with("\tstop\tsignal\t\n")) << strsignal(signal) << ": " << text;
  }
}

// The host keeps sending and never reads: the register's answers fill the
// terminal's input and its write waits, then its reading stops.
TEST(RegisterStop, EndsCleanlyWhileItsWriteWaitsForTheHost) {
  RegisterProgram program({});
  ASSERT_NE(program.Terminal(), "");
  const int host = open(program.Terminal().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(host, 0);
  const std::vector<uint8_t> sohs(4096, 0x01);  // SOH after SOH: an ACK and a NAK per four
  bool blocked = false;
  for (size_t sent = 0; !blocked && sent < (64u << 20);) {
    const ssize_t n = write(host, sohs.data(), sohs.size());
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    ASSERT_EQ(errno, EAGAIN);
    pollfd p{host, POLLOUT, 0};
    blocked = poll(&p, 1, 1000) == 0;  // the register has stopped reading
  }
  ASSERT_TRUE(blocked) << "the register kept reading";
  EXPECT_EQ(program.Stop(SIGTERM), 0) << "a stop signal is no hang-up";
  close(host);
}

TEST_F(RegisterLine, InTheBackgroundReturnsOnceItsLinkServes) {
  TempFile pid_file;
  const std::string link = pid_file.Path() + ".link";
  const ProgramRun run = RunProgram({"--background", "--pid-file", pid_file.Path(), "--link", link,
                                     "--journal", VREGISTER_EXAMPLE_JOURNAL},
                                    false);
  ASSERT_EQ(run.exit_code, 0);
  ASSERT_TRUE(run.out.starts_with("/dev/pts/")) << run.out;
  EXPECT_EQ(fs::read_symlink(link).string() + "\n", run.out);
  const pid_t pid = std::stoi(pid_file.Read());
  ASSERT_GT(pid, 1);
  EXPECT_EQ(kill(pid, 0), 0);

  setenv("VARDLINK_COM1", link.c_str(), 1);
  ASSERT_NE(OpenCom232(0), -1);
  ASSERT_EQ(SetupCom232(9600, 8, 1, 0, kReadTimeoutMs), 1);
  uint8_t record[VARDLINK_RECORD_BUFFER_SIZE];
  EXPECT_EQ(GetFlowBill(record), 12);
  CloseCom232();

  ASSERT_EQ(kill(pid, SIGTERM), 0);
  // The pid file goes last, after the link and its lock.
  EXPECT_TRUE(WaitFor([&] { return !Exists(pid_file.Path()); }));
  EXPECT_FALSE(Exists(link));
  EXPECT_FALSE(Exists(link + ".lock"));
}

// A host that ends in the middle of the journal leaves the register's next
// offer (SOH) unread; the next host must not find it.
TEST_F(RegisterLine, NextHostFindsNothingMeantForTheOneThatLeft) {
  TempFile log;
  program_.emplace(
      std::vector<std::string>{"--journal", VREGISTER_EXAMPLE_JOURNAL, "--log", log.Path()});
  ASSERT_NE(program_->Terminal(), "");
  const auto first_host = vardlink::test::RunInChild([] {
    uint8_t record[VARDLINK_RECORD_BUFFER_SIZE];
    if (OpenCom232(0) == -1 || SetupCom232(9600, 8, 1, 0, kReadTimeoutMs) != 1) return "no port";
    return GetFlowBill(record) == 12 ? "" : "no record";  // one record of 25, then gone
  });
  ASSERT_EQ(first_host.output, "");
  EXPECT_TRUE(WaitFor([&] { return log.Read().find("\thost left\t") != std::string::npos; }))
      << log.Read();
  const int next = open(program_->Terminal().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(next, 0);
  pollfd p{next, POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 200), 0) << "bytes for the last host are waiting";
  close(next);
  // The next host's exchange starts from the first record.
  ASSERT_NE(OpenCom232(0), -1);
  ASSERT_EQ(SetupCom232(9600, 8, 1, 0, kReadTimeoutMs), 1);
  uint8_t record[VARDLINK_RECORD_BUFFER_SIZE];
  EXPECT_EQ(GetFlowBill(record), 12);
}

}  // namespace
}  // namespace vregister::test
