// SPDX-License-Identifier: MIT
// The pseudo-terminal line, the terminal link and the program's options.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "command_line.h"
#include "posix_speed.h"
#include "pty_pair.h"
#include "temp_dir.h"
#include "terminal_line.h"
#include "terminal_link.h"

namespace vdisplay::test {
namespace {

namespace fs = std::filesystem;
using terminal_link::TerminalLink;

// Reads from the line until `count` bytes came or two seconds passed.
std::vector<uint8_t> ReadBytes(TerminalLine& line, size_t count) {
  std::vector<uint8_t> out;
  // The steady clock keeps the limit right even if the system time is changed during the test.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (out.size() < count && std::chrono::steady_clock::now() < deadline) {
    // Each wait is at most 50 ms, so the deadline is looked at again even when nothing arrives.
    // The result of poll is not needed, since the read is tried either way.
    pollfd p{line.ReadDescriptor(), POLLIN, 0};
    poll(&p, 1, 50);
    // Bytes are added to those already in `out`, which is what lets the loop count towards
    // `count`. A batch is kept whole, so the result can be longer than asked for, or shorter after
    // the deadline.
    line.ReadAvailable(out);
  }
  return out;
}

// A terminal in its usual mode would treat some values specially, such as 03 (interrupt), 0D
// (turned into 0A) or 13 (stop output). Only a raw line delivers all 256 as they were written.
TEST(TerminalLine, PassesEveryByteValueUnchanged) {
  std::string error;
  auto line = TerminalLine::OpenPseudoTerminal(error);
  ASSERT_TRUE(line) << error;
  EXPECT_TRUE(line->IsPseudoTerminal());
  // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
  int peer = open(line->TerminalPath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(peer, 0);
  std::vector<uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
  ASSERT_EQ(write(peer, all.data(), all.size()), 256);
  EXPECT_EQ(ReadBytes(*line, 256), all);
  close(peer);
}

TEST(TerminalLine, TakesABoundedBatchFromAFullLine) {
  std::string error;
  auto line = TerminalLine::OpenPseudoTerminal(error);
  ASSERT_TRUE(line) << error;
  // Nobody reads while the line is being filled, so a blocking write would hang the test. With
  // O_NONBLOCK the write fails once the line is full, and that ends the loop below.
  int peer = open(line->TerminalPath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(peer, 0);
  std::vector<uint8_t> block(4096, 0x01);
  size_t sent = 0;
  // A write may take only part of the block, so the count grows by what each call reports, not by
  // 4096.
  for (ssize_t n; (n = write(peer, block.data(), block.size())) > 0;) sent += n;
  ASSERT_GT(sent, 2 * TerminalLine::kMaxReadBytes);  // the line holds more than one batch
  std::vector<uint8_t> got;
  EXPECT_TRUE(line->ReadAvailable(got));
  EXPECT_GT(got.size(), 0u);
  EXPECT_LE(got.size(), TerminalLine::kMaxReadBytes);
  // ReadBytes gathers the rest over as many batches as it takes. With the first batch it must add
  // up to exactly what the peer managed to write.
  EXPECT_EQ(got.size() + ReadBytes(*line, sent - got.size()).size(), sent);  // nothing lost
  close(peer);
}

TEST(TerminalLine, StaysReadableAfterThePeerClosesAndReopens) {
  std::string error;
  auto line = TerminalLine::OpenPseudoTerminal(error);
  ASSERT_TRUE(line) << error;
  // Both rounds use the same line and the same path, so the second one shows that a peer's close
  // did not end the line.
  for (const char* text : {"one", "two"}) {
    int peer = open(line->TerminalPath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(peer, 0);
    ASSERT_EQ(write(peer, text, 3), 3);
    close(peer);
    std::vector<uint8_t> got = ReadBytes(*line, 3);
    EXPECT_EQ(std::string(got.begin(), got.end()), text);
    std::vector<uint8_t> more;
    EXPECT_TRUE(line->ReadAvailable(more));  // no hang-up while the terminal end is held
  }
}

// TIOCEXCL belongs to the terminal, not to the descriptor that set it, so it can outlast the
// peer's close while another descriptor holds the terminal open. Later opens by ordinary users
// would then fail with EBUSY.
TEST(TerminalLine, DropsTheExclusiveFlagAPeerLeftBehind) {
  std::string error;
  auto line = TerminalLine::OpenPseudoTerminal(error);
  ASSERT_TRUE(line) << error;
  int peer = open(line->TerminalPath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(peer, 0);
  ASSERT_EQ(ioctl(peer, TIOCEXCL), 0);
  close(peer);
  line->DropExclusiveFlag();
  peer = open(line->TerminalPath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(peer, 0);
  // Starts at 1 so that only a value really written by the ioctl can pass. The flag is read back
  // because a privileged process can open the terminal even while it is set, so the open alone
  // proves little.
  int exclusive = 1;
  ASSERT_EQ(ioctl(peer, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);
  close(peer);
}

// /dev/null can be opened but has no terminal settings. The first call checks that the message
// names the path, the second that it names the rate.
TEST(TerminalLine, DeviceThatIsNotATerminalIsRefused) {
  std::string error;
  EXPECT_FALSE(TerminalLine::OpenDevice("/dev/null", 9600, error));
  EXPECT_NE(error.find("/dev/null"), std::string::npos);
  EXPECT_FALSE(TerminalLine::OpenDevice("/dev/null", 12345, error));
  EXPECT_NE(error.find("12345"), std::string::npos);
}

// The terminal end of a pseudo-terminal takes the place of a serial device. Of these rates only
// 9600 has a termios constant of its own; the others need a way to set an arbitrary number, and
// the speed is read back to show that it was not rounded.
TEST(TerminalLine, DeviceTakesAnySpeed) {
  std::string error;
  std::optional<pty_pair::PtyPair> pair = pty_pair::OpenPtyPair(true, O_NONBLOCK, error);
  ASSERT_TRUE(pair) << error;
  for (int rate : {9600, 31250, 250000, 1234567}) {
    auto line = TerminalLine::OpenDevice(pair->terminal_path, rate, error);
    ASSERT_TRUE(line) << rate << ": " << error;
    uint32_t speed = 0;
    ASSERT_TRUE(vardlink::posix::ReadSpeed(line->ReadDescriptor(), speed));
    EXPECT_EQ(speed, static_cast<uint32_t>(rate));
  }
  // Zero is refused although odd rates are accepted: in termios, speed 0 means hang up rather than
  // a rate.
  EXPECT_FALSE(TerminalLine::OpenDevice(pair->terminal_path, 0, error));
  EXPECT_NE(error.find("baud rate 0"), std::string::npos) << error;
  pty_pair::ClosePtyPair(*pair);
}

// GoogleTest builds a new fixture for each test, so every test starts with an empty directory and
// no link or lock from another one.
class TerminalLinkTest : public ::testing::Test {
 protected:
  // Members are initialised in the order they are declared: the directory must exist before `dir_`
  // refers to its path and `link_` is built from it.
  TempDir temp_;
  const fs::path& dir_ = temp_.Path();
  fs::path link_ = dir_ / "com1";
  std::string error_;
};

TEST_F(TerminalLinkTest, PointsAtTheTerminalAndGoesAway) {
  {
    // The target need not exist, because a symbolic link only stores the text of its path. The end
    // of the inner block destroys the object, which has to remove the link.
    auto made = TerminalLink::Create(link_, "/dev/pts/77", error_);
    ASSERT_TRUE(made) << error_;
    EXPECT_EQ(fs::read_symlink(link_), "/dev/pts/77");
  }
  // symlink_status looks at the link itself. A plain exists() follows it and would report false
  // for a dangling link that was still there.
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status(link_)));
}

TEST_F(TerminalLinkTest, ReplacesALinkLeftByAnEarlierRun) {
  fs::create_symlink("/dev/pts/55", link_);
  auto made = TerminalLink::Create(link_, "/dev/pts/77", error_);
  ASSERT_TRUE(made) << error_;
  EXPECT_EQ(fs::read_symlink(link_), "/dev/pts/77");
}

// Three things must survive: a regular file, a link that leads outside /dev/pts, and a directory.
TEST_F(TerminalLinkTest, RefusesToReplaceAnythingElse) {
  std::ofstream(link_) << "keep";
  EXPECT_FALSE(TerminalLink::Create(link_, "/dev/pts/77", error_));
  EXPECT_NE(error_.find("not a symbolic link"), std::string::npos);
  std::string content;
  std::ifstream(link_) >> content;
  EXPECT_EQ(content, "keep");

  fs::path other = dir_ / "other";
  fs::create_symlink("/etc/hostname", other);
  EXPECT_FALSE(TerminalLink::Create(other, "/dev/pts/77", error_));
  EXPECT_EQ(fs::read_symlink(other), "/etc/hostname");

  fs::path directory = dir_ / "directory";
  fs::create_directory(directory);
  EXPECT_FALSE(TerminalLink::Create(directory, "/dev/pts/77", error_));
}

TEST_F(TerminalLinkTest, LeavesALinkThatSomeoneElseRepointed) {
  {
    auto made = TerminalLink::Create(link_, "/dev/pts/77", error_);
    ASSERT_TRUE(made) << error_;
    // The link is swapped while the object still lives. Its destructor must therefore check where
    // the link points now, and not just remove whatever has the name.
    fs::remove(link_);
    fs::create_symlink("/dev/pts/78", link_);
  }
  EXPECT_EQ(fs::read_symlink(link_), "/dev/pts/78");
}

TEST_F(TerminalLinkTest, JudgesAnOldLinkByWhereItResolves) {
  // A comparison of the leading text would be wrong both ways. "/dev/pts/./55" is still terminal
  // 55, while "/dev/pts/../../etc/passwd" starts the same way and ends at /etc/passwd. "ptmx" lies
  // in the directory but is no numbered terminal, and the relative "pts/55" would start from the
  // link's own directory.
  const struct {
    const char* old;
    bool replaced;
  } cases[] = {
      {"/dev/pts/55", true},
      {"/dev/pts/./55", true},
      {"/dev/pts/../../etc/passwd", false},
      {"/dev/pts/../pts/../../etc", false},
      {"/dev/pts/ptmx", false},
      {"pts/55", false},
  };
  for (const auto& c : cases) {
    // The path has to be free before the next link is made. Removing a path that does not exist is
    // no error, which covers the first round and those where the destructor already took the link
    // away.
    fs::remove(link_);
    fs::create_symlink(c.old, link_);
    auto made = TerminalLink::Create(link_, "/dev/pts/77", error_);
    EXPECT_EQ(made != nullptr, c.replaced) << c.old;
    EXPECT_EQ(fs::read_symlink(link_), c.replaced ? "/dev/pts/77" : c.old) << c.old;
  }
}

TEST_F(TerminalLinkTest, RefusesTheLinkOfARunningDisplayAndTakesAStaleLock) {
  auto first = TerminalLink::Create(link_, "/dev/pts/77", error_);
  ASSERT_TRUE(first) << error_;
  // Both attempts come from one process, so the lock has to conflict between two objects as well
  // as between two programs. That is also why the message is expected to hold this process's own
  // pid.
  EXPECT_FALSE(TerminalLink::Create(link_, "/dev/pts/78", error_));
  EXPECT_NE(error_.find("still running (pid " + std::to_string(getpid()) + ")"), std::string::npos)
      << error_;
  EXPECT_EQ(fs::read_symlink(link_), "/dev/pts/77");
  first.reset();
  EXPECT_FALSE(fs::exists(TerminalLink::LockPathFor(link_)));

  // A display that was killed leaves its link and an unlocked lock file.
  fs::create_symlink("/dev/pts/77", link_);
  // The file and the number in it must not be enough to refuse the link; what counts is whether
  // somebody holds the lock.
  std::ofstream(TerminalLink::LockPathFor(link_)) << "999999\n";
  auto second = TerminalLink::Create(link_, "/dev/pts/78", error_);
  ASSERT_TRUE(second) << error_;
  EXPECT_EQ(fs::read_symlink(link_), "/dev/pts/78");
}

TEST_F(TerminalLinkTest, KeepsWhatAppearsAtThePathWhileTheLinkIsMade) {
  // Covers both ways to make the link: onto a free path, and in place of an old link.
  for (bool old_link : {false, true}) {
    fs::remove(link_);
    if (old_link) fs::create_symlink("/dev/pts/55", link_);
    // The callback runs while Create is at work and puts a regular file at the path, as another
    // program might do at that moment. Create has to notice this and leave the file alone.
    auto made = TerminalLink::Create(link_, "/dev/pts/77", error_, [&] {
      fs::remove(link_);
      std::ofstream(link_) << "keep";
    });
    EXPECT_FALSE(made) << old_link;
    EXPECT_NE(error_.find("not replaced"), std::string::npos) << error_;
    std::string content;
    std::ifstream(link_) >> content;
    EXPECT_EQ(content, "keep") << old_link;
    EXPECT_FALSE(fs::exists(TerminalLink::LockPathFor(link_)));
    // The one entry left is the file from the callback, so neither the lock nor a temporary name
    // may stay behind after the failure.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
  }
}

// Fields not named in `expected` keep the defaults of Options, so each accepted case also checks
// that the other options were left alone. For a refused case `expected` is not looked at.
struct OptionsCase {
  std::vector<std::string> args;
  bool ok;
  Options expected;
};

TEST(CommandLine, ParsesTheOptions) {
  const OptionsCase cases[] = {
      {{}, true, {}},
      {{"--link", "/tmp/x"}, true, {.link_path = "/tmp/x"}},
      {{"--link=/tmp/x"}, true, {.link_path = "/tmp/x"}},
      {{"--device", "/dev/ttyUSB0", "--baud", "19200"},
       true,
       {.device_path = "/dev/ttyUSB0", .baud_rate = 19200}},
      {{"--device=/dev/ttyUSB0", "--baud=31250"},
       true,
       {.device_path = "/dev/ttyUSB0", .baud_rate = 31250}},
      {{"--quit-after-ms", "500"}, true, {.quit_after_ms = 500}},
      {{"--help"}, true, {.help = true}},
      {{"-h"}, true, {.help = true}},
      {{"--version"}, true, {.version = true}},
      {{"-v"}, true, {.version = true}},
      {{"-V"}, true, {.version = true}},
      {{"--background", "--pid-file", "/tmp/p"}, true, {.background = true, .pid_file = "/tmp/p"}},
      {{"--pid-file="}, false, {}},
      {{"--", "--help"}, false, {}},
      {{"--headless", "--log", "-", "--face=/tmp/face"},
       true,
       {.headless = true, .log_path = "-", .face_path = "/tmp/face"}},
      {{"--link"}, false, {}},
      {{"--link", ""}, false, {}},
      {{"--log"}, false, {}},
      {{"--baud", "fast"}, false, {}},
      {{"--baud", "-3"}, false, {}},
      {{"--link", "/tmp/x", "--device", "/dev/ttyS1"}, false, {}},
      {{"--colour"}, false, {}},
      {{"stray"}, false, {}},
  };
  for (const OptionsCase& c : cases) {
    std::string error;
    std::optional<Options> got = ParseOptions(c.args, error);
    std::string label = c.args.empty() ? "" : c.args[0];
    ASSERT_EQ(got.has_value(), c.ok) << label << " " << error;
    // A refusal must come with a message; there are no options to compare.
    if (!got) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(got->link_path, c.expected.link_path) << label;
    EXPECT_EQ(got->device_path, c.expected.device_path) << label;
    EXPECT_EQ(got->baud_rate, c.expected.baud_rate) << label;
    EXPECT_EQ(got->quit_after_ms, c.expected.quit_after_ms) << label;
    EXPECT_EQ(got->help, c.expected.help) << label;
    EXPECT_EQ(got->headless, c.expected.headless) << label;
    EXPECT_EQ(got->log_path, c.expected.log_path) << label;
    EXPECT_EQ(got->face_path, c.expected.face_path) << label;
    EXPECT_EQ(got->version, c.expected.version) << label;
    EXPECT_EQ(got->background, c.expected.background) << label;
    EXPECT_EQ(got->pid_file, c.expected.pid_file) << label;
  }
}

// Whether the program can start without a window: Qt's own options and their
// values (even one that starts with '-') leave the window.
TEST(CommandLine, QtsOptionsLeaveTheWindow) {
  struct Case {
    std::vector<const char*> args;
    bool no_window;
  };
  // "-0+0" is the value of the option before it, so its leading '-' must not make it count as an
  // unknown option. A really unknown option needs no window.
  const Case cases[] = {
      {{"d"}, false},
      {{"d", "-qwindowgeometry", "-0+0"}, false},
      {{"d", "-qwindowgeometry", "+0+0", "--link", "/tmp/x"}, false},
      {{"d", "-platform", "offscreen", "-reverse"}, false},
      {{"d", "--style=fusion"}, false},
      {{"d", "-qwindowgeometry", "-0+0", "--headless"}, true},
      {{"d", "--version"}, true},
      {{"d", "--no-such-option"}, true},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv;
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    EXPECT_EQ(NeedsNoWindow(static_cast<int>(argv.size()), argv.data()), c.no_window)
        << c.args.size() << " arguments, second " << (c.args.size() > 1 ? c.args[1] : "");
  }
}

}  // namespace
}  // namespace vdisplay::test
