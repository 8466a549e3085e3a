// SPDX-License-Identifier: MIT
// The stand-ins' end of a line: a raw pseudo-terminal pair and a raw device.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "posix_speed.h"
#include "pty_pair.h"

namespace pty_pair {
namespace {

// Reads until `count` bytes came or the line stayed quiet for two seconds.
std::vector<uint8_t> ReadBytes(int fd, size_t count) {
  // The result can be shorter than `count`, after a timeout or a failed read, and also longer, as
  // a read takes up to 512 bytes at once. Comparing it with the expected bytes therefore shows
  // both missing and surplus ones.
  std::vector<uint8_t> out;
  uint8_t buffer[512];
  while (out.size() < count) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 2000) <= 0) break;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    out.insert(out.end(), buffer, buffer + n);
  }
  return out;
}

TEST(DeviceEnd, RawPairPassesEveryByteValueBothWays) {
  std::string error;
  std::optional<DeviceEnd> end = OpenRawPair(error);
  ASSERT_TRUE(end) << error;
  EXPECT_TRUE(end->IsPseudoTerminal());
  const int peer = open(end->Path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(peer, 0) << end->Path();
  // Every value from 0 to 255, among them 0x03, 0x0D, 0x11 and 0x13, which a terminal outside raw
  // mode would act on or translate instead of passing through.
  std::vector<uint8_t> all(256);
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<uint8_t>(i);
  const struct {
    const char* direction;
    int from;
    int to;
  } cases[] = {{"to the device", peer, end->Fd()}, {"from the device", end->Fd(), peer}};
  for (const auto& c : cases) {
    ASSERT_EQ(write(c.from, all.data(), all.size()), 256) << c.direction;
    EXPECT_EQ(ReadBytes(c.to, all.size()), all) << c.direction;
  }
  close(peer);
}

TEST(DeviceEnd, DeviceOpensAtAnySpeedOrSaysWhatFailed) {
  std::string error;
  // The pair only provides a terminal device to open by path. It is held for the whole test, as
  // the path goes away with the master end.
  std::optional<PtyPair> pair = OpenPtyPair(true, O_NONBLOCK, error);
  ASSERT_TRUE(pair) << error;
  const std::string pty = pair->terminal_path;
  const struct {
    std::string path;
    uint32_t baud;
    bool held;            // another program holds the device's flock
    const char* refusal;  // nullptr: opens
  } cases[] = {
      {pty, 9600, false, nullptr},
      {pty, 31250, false, nullptr},
      {pty, 1234567, false, nullptr},
      {pty, 9600, true, "in use by another program"},
      {pty, 0, false, "unsupported baud rate 0"},
      {"/dev/null", 9600, false, "not a terminal device"},
      {"/nonexistent/ttyUSB9", 9600, false, "No such file or directory"},
  };
  for (const auto& c : cases) {
    const std::string label = c.path + " " + std::to_string(c.baud) + (c.held ? " held" : "");
    if (c.held) {
      // flock belongs to an open of the file, not to a process, so a lock through the pair's own
      // descriptor stands for another program without a second process.
      ASSERT_EQ(flock(pair->terminal_fd, LOCK_EX | LOCK_NB), 0);
    }
    error.clear();
    std::optional<DeviceEnd> end = OpenRawDevice(c.path, c.baud, error);
    // Released before any check, so that a failing one cannot leave the device locked.
    if (c.held) flock(pair->terminal_fd, LOCK_UN);
    if (!c.refusal) {
      ASSERT_TRUE(end) << label << ": " << error;
      EXPECT_FALSE(end->IsPseudoTerminal()) << label;
      EXPECT_EQ(end->Path(), c.path);
      uint32_t speed = 0;
      // The speed is read back from the device, which shows that 31250 and 1234567 were taken as
      // they are and not rounded to a standard rate.
      ASSERT_TRUE(vardlink::posix::ReadSpeed(end->Fd(), speed)) << label;
      EXPECT_EQ(speed, c.baud) << label;
      EXPECT_NE(fcntl(end->Fd(), F_GETFL) & O_NONBLOCK, 0) << label;
      // `end` is destroyed here, which frees the lock; the next case opens the same terminal.
      continue;
    }
    EXPECT_FALSE(end) << label;
    EXPECT_NE(error.find(c.path), std::string::npos) << label << ": " << error;
    EXPECT_NE(error.find(c.refusal), std::string::npos) << label << ": " << error;
  }
  ClosePtyPair(*pair);
}

// What the device end wrote and a program did not read before it closed the
// terminal is gone for the next program; while it holds the terminal, kept.
TEST(DeviceEnd, DiscardsWhatAProgramThatClosedTheTerminalDidNotRead) {
  // Both cases write the same two bytes. In the first the program closes the terminal without
  // reading, in the second it keeps it open and must still find them.
  const struct {
    const char* program;
    bool closes;
  } cases[] = {{"closes", true}, {"stays", false}};
  for (const auto& c : cases) {
    std::string error;
    std::optional<DeviceEnd> end = OpenRawPair(error);
    ASSERT_TRUE(end) << error;
    ASSERT_GE(end->CloseWatchFd(), 0);
    const int first = open(end->Path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(first, 0);
    ASSERT_EQ(write(end->Fd(), "\x01\x06", 2), 2);
    if (c.closes) close(first);
    pollfd watch{end->CloseWatchFd(), POLLIN, 0};
    // A close may take a moment to be announced, so it gets up to two seconds; where none
    // happened, a look without waiting is enough.
    EXPECT_EQ(poll(&watch, 1, c.closes ? 2000 : 0), c.closes ? 1 : 0) << c.program;
    EXPECT_EQ(end->TakeClose(), c.closes) << c.program;
    // Opened only after TakeClose(), which does the discarding. In the other case `next` is the
    // first descriptor again, so the close below closes each one exactly once.
    const int next = c.closes ? open(end->Path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC) : first;
    ASSERT_GE(next, 0);
    // Expecting 0 bytes, this waits out the full two seconds of quiet; the request for 2 bytes is
    // what makes it look for leftovers.
    EXPECT_EQ(ReadBytes(next, 2).size(), c.closes ? 0u : 2u) << c.program;
    close(next);
  }
}

// A user outside the device's group is told which group to join, in the
// library's words. The child drops from root to "nobody".
TEST(DeviceEnd, DeviceWithoutAccessNamesTheGroupToJoin) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the device away and drop to nobody";
  const group* dialout = getgrnam("dialout");
  if (!dialout) GTEST_SKIP() << "no group dialout to own the device";
  std::string error;
  std::optional<PtyPair> pair = OpenPtyPair(true, O_NONBLOCK, error);
  ASSERT_TRUE(pair) << error;
  // Root owns the device, the group is dialout and mode 0660 gives others nothing, so a user
  // outside the group is refused with EACCES.
  ASSERT_EQ(chown(pair->terminal_path.c_str(), 0, dialout->gr_gid), 0);
  ASSERT_EQ(chmod(pair->terminal_path.c_str(), 0660), 0);
  int out[2];
  // Privileges are dropped in a child, so that the test process stays root; the pipe brings the
  // child's message back.
  ASSERT_EQ(pipe(out), 0);
  const pid_t child = fork();
  if (child == 0) {
    std::string text = "skip";
    // The order is fixed: clearing the groups and changing the group both need root, which
    // setuid() gives up. If a step fails, the text stays "skip".
    if (setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0) {
      text.clear();
      // The error message is written straight into `text`; an open that succeeds by mistake
      // replaces it with "opened", which fails the comparison at the end.
      if (OpenRawDevice(pair->terminal_path, 9600, text)) text = "opened";
    }
    [[maybe_unused]] const ssize_t n = write(out[1], text.data(), text.size());
    // _exit() leaves without running the exit handlers and buffered output the child inherited
    // from the test program.
    _exit(0);
  }
  // The parent's copy of the write end must go, or the read loop below would never see the end of
  // the pipe.
  close(out[1]);
  std::string shown;
  char buffer[512];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) shown.append(buffer, n);
  close(out[0]);
  waitpid(child, nullptr, 0);
  ClosePtyPair(*pair);
  if (shown == "skip") GTEST_SKIP() << "cannot drop root privileges";
  EXPECT_EQ(shown,
            pair->terminal_path +
                " at 9600 baud: Permission denied\nThe device belongs to group dialout: join "
                "it with \"sudo usermod -aG dialout $USER\", then log in again.");
}

TEST(DeviceEnd, DropsAnExclusiveFlagOnlyOnceNoPortHoldsTheTerminal) {
  const struct {
    const char* port;
    bool still_open;
    bool exclusive_after;
  } cases[] = {{"closed", false, false}, {"still open", true, true}};
  for (const auto& c : cases) {
    std::string error;
    std::optional<DeviceEnd> end = OpenRawPair(error);
    ASSERT_TRUE(end) << error;
    // A port's owner takes the flock and the exclusive flag, as the library does.
    const int port = open(end->Path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Opened before the exclusive flag is set, as a later open could be refused. It is a neutral
    // descriptor for asking about the flag after the port has closed.
    const int watcher = open(end->Path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(port, 0);
    ASSERT_GE(watcher, 0);
    ASSERT_EQ(flock(port, LOCK_EX | LOCK_NB), 0);
    ASSERT_EQ(ioctl(port, TIOCEXCL), 0);
    // Closing the port frees its flock, but the flag belongs to the terminal and stays while `end`
    // and `watcher` hold it open.
    if (!c.still_open) close(port);
    end->ReleaseExclusiveIfUnheld();
    // Starts at -1, which is neither answer, so the value compared below has to come from the
    // ioctl.
    int exclusive = -1;
    ASSERT_EQ(ioctl(watcher, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive != 0, c.exclusive_after) << c.port;
    if (c.still_open) close(port);
    close(watcher);
  }
}

}  // namespace
}  // namespace pty_pair
