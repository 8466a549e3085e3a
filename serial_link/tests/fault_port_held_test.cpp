// SPDX-License-Identifier: MIT
// A second process holds the port: the open here fails with the system's
// text and names the holder, and the holder's line is left exactly as it was: settings, bytes
// waiting in its receive queue, and traffic in both directions.
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "presenter_recorder.h"
#include "pty_peer.h"
#include "vardlink.h"

namespace vardlink::test {
namespace {

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

// Settings the holder applies, unlike the open's defaults: 19200, two stop
// bits.
constexpr int32_t kHolderBaud = 19200;
constexpr size_t kEchoCount = 3;
constexpr char kHolderName[] = "till-display";

// Waits up to `limit` for one byte on `fd`; 0 when none came.
char ReadSignal(int fd, std::chrono::milliseconds limit) {
  pollfd p{fd, POLLIN, 0};
  char c = 0;
  if (poll(&p, 1, static_cast<int>(limit.count())) != 1 || read(fd, &c, 1) != 1) return 0;
  return c;
}

// A child process that opens COM1 and sets it up, reports 'R', waits for the
// word to go, then answers kEchoCount received bytes each with its
// complement and exits.
class EchoingHolder {
 public:
  EchoingHolder() {
    if (pipe(ready_) != 0 || pipe(go_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) Run();
    close(ready_[1]);
    close(go_[0]);
  }
  ~EchoingHolder() {
    close(go_[1]);
    close(ready_[0]);
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

  bool Ready() { return ReadSignal(ready_[0], 5s) == 'R'; }
  int Pid() const { return pid_; }
  void Go() { (void)!write(go_[1], "G", 1); }
  // The child's exit status once it has echoed; -1 if it did not end in time.
  int Finish() {
    for (int i = 0; i < 50; ++i) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(100ms);
    }
    return -1;
  }

 private:
  [[noreturn]] void Run() {
    alarm(20);
    prctl(PR_SET_NAME, kHolderName);
    close(ready_[0]);
    close(go_[1]);
    if (OpenCom232(0) < 3 || SetupCom232(kHolderBaud, 8, 2, 0, 3000) != 1) _exit(2);
    (void)!write(ready_[1], "R", 1);
    if (ReadSignal(go_[0], 10s) != 'G') _exit(3);
    for (size_t i = 0; i < kEchoCount; ++i) {
      const int16_t value = ReadByte();
      if (value < 0 || !SendByte(value ^ 0xFF)) _exit(4);
    }
    _exit(0);
  }

  int ready_[2] = {-1, -1};
  int go_[2] = {-1, -1};
  int pid_ = -1;
};

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b);
}

TEST(PortHeldElsewhere, OpenFailsAndTheHoldersLineIsUntouched) {
  PtyPeer line(1);
  PresenterRecorder messages;
  EchoingHolder holder;
  ASSERT_TRUE(holder.Ready());
  const termios before = line.TerminalSettings();
  ASSERT_EQ(line.TerminalSpeed(), static_cast<uint32_t>(kHolderBaud));
  line.Write({0x11, 0x22});  // waiting in the holder's receive queue

  EXPECT_EQ(OpenCom232(0), -1);
  ASSERT_EQ(messages.Messages().size(), 1u);
  EXPECT_EQ(messages.Messages()[0].title, "Error");
  EXPECT_EQ(messages.Messages()[0].text, line.TerminalPath() + ": Device or resource busy\n" +
                                             kHolderName + " (pid " + std::to_string(holder.Pid()) +
                                             ") has it open: close that program, or pick "
                                             "another port.");
  EXPECT_FALSE(SendByte(0x41));
  EXPECT_EQ(ReadByte(), -1);

  EXPECT_TRUE(SameSettings(line.TerminalSettings(), before));
  EXPECT_EQ(line.TerminalSpeed(), static_cast<uint32_t>(kHolderBaud));
  EXPECT_TRUE(line.Read(1, 50ms).empty()) << "the failed opener reached the line";

  // The waiting bytes were not purged, and the holder still reads and writes.
  holder.Go();
  line.Write({0x33});
  EXPECT_EQ(line.ReadExactly(kEchoCount, 3s), (Bytes{0xEE, 0xDD, 0xCC}));
  EXPECT_EQ(holder.Finish(), 0);
}

}  // namespace
}  // namespace vardlink::test
