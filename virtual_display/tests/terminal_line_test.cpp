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
#include "temp_dir.h"
#include "terminal_line.h"
#include "terminal_link.h"

namespace vdisplay::test {
namespace {

namespace fs = std::filesystem;

// Reads from the line until `count` bytes came or two seconds passed.
std::vector<uint8_t> readBytes(TerminalLine& line, size_t count) {
  std::vector<uint8_t> out;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (out.size() < count && std::chrono::steady_clock::now() < deadline) {
    pollfd p{line.readDescriptor(), POLLIN, 0};
    poll(&p, 1, 50);
    line.readAvailable(out);
  }
  return out;
}

TEST(TerminalLine, PassesEveryByteValueUnchanged) {
  std::string error;
  auto line = TerminalLine::openPseudoTerminal(error);
  ASSERT_TRUE(line) << error;
  EXPECT_TRUE(line->isPseudoTerminal());
  int peer = open(line->terminalPath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(peer, 0);
  std::vector<uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
  ASSERT_EQ(write(peer, all.data(), all.size()), 256);
  EXPECT_EQ(readBytes(*line, 256), all);
  close(peer);
}

TEST(TerminalLine, StaysReadableAfterThePeerClosesAndReopens) {
  std::string error;
  auto line = TerminalLine::openPseudoTerminal(error);
  ASSERT_TRUE(line) << error;
  for (const char* text : {"one", "two"}) {
    int peer = open(line->terminalPath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(peer, 0);
    ASSERT_EQ(write(peer, text, 3), 3);
    close(peer);
    std::vector<uint8_t> got = readBytes(*line, 3);
    EXPECT_EQ(std::string(got.begin(), got.end()), text);
    std::vector<uint8_t> more;
    EXPECT_TRUE(line->readAvailable(more));  // no hang-up while the terminal end is held
  }
}

TEST(TerminalLine, DropsTheExclusiveFlagAPeerLeftBehind) {
  std::string error;
  auto line = TerminalLine::openPseudoTerminal(error);
  ASSERT_TRUE(line) << error;
  int peer = open(line->terminalPath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(peer, 0);
  ASSERT_EQ(ioctl(peer, TIOCEXCL), 0);
  close(peer);
  line->dropExclusiveFlag();
  peer = open(line->terminalPath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(peer, 0);
  int exclusive = 1;
  ASSERT_EQ(ioctl(peer, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);
  close(peer);
}

TEST(TerminalLine, DeviceThatIsNotATerminalIsRefused) {
  std::string error;
  EXPECT_FALSE(TerminalLine::openDevice("/dev/null", 9600, error));
  EXPECT_NE(error.find("/dev/null"), std::string::npos);
  EXPECT_FALSE(TerminalLine::openDevice("/dev/null", 12345, error));
  EXPECT_NE(error.find("12345"), std::string::npos);
}

class TerminalLinkTest : public ::testing::Test {
 protected:
  TempDir temp;
  const fs::path& dir = temp.path();
  fs::path link = dir / "com1";
  std::string error;
};

TEST_F(TerminalLinkTest, PointsAtTheTerminalAndGoesAway) {
  {
    auto made = TerminalLink::create(link, "/dev/pts/77", error);
    ASSERT_TRUE(made) << error;
    EXPECT_EQ(fs::read_symlink(link), "/dev/pts/77");
  }
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status(link)));
}

TEST_F(TerminalLinkTest, ReplacesALinkLeftByAnEarlierRun) {
  fs::create_symlink("/dev/pts/55", link);
  auto made = TerminalLink::create(link, "/dev/pts/77", error);
  ASSERT_TRUE(made) << error;
  EXPECT_EQ(fs::read_symlink(link), "/dev/pts/77");
}

TEST_F(TerminalLinkTest, RefusesToReplaceAnythingElse) {
  std::ofstream(link) << "keep";
  EXPECT_FALSE(TerminalLink::create(link, "/dev/pts/77", error));
  EXPECT_NE(error.find("not a symbolic link"), std::string::npos);
  std::string content;
  std::ifstream(link) >> content;
  EXPECT_EQ(content, "keep");

  fs::path other = dir / "other";
  fs::create_symlink("/etc/hostname", other);
  EXPECT_FALSE(TerminalLink::create(other, "/dev/pts/77", error));
  EXPECT_EQ(fs::read_symlink(other), "/etc/hostname");

  fs::path directory = dir / "directory";
  fs::create_directory(directory);
  EXPECT_FALSE(TerminalLink::create(directory, "/dev/pts/77", error));
}

TEST_F(TerminalLinkTest, LeavesALinkThatSomeoneElseRepointed) {
  {
    auto made = TerminalLink::create(link, "/dev/pts/77", error);
    ASSERT_TRUE(made) << error;
    fs::remove(link);
    fs::create_symlink("/dev/pts/78", link);
  }
  EXPECT_EQ(fs::read_symlink(link), "/dev/pts/78");
}

struct OptionsCase {
  std::vector<std::string> args;
  bool ok;
  Options expected;
};

TEST(CommandLine, ParsesTheOptions) {
  const OptionsCase cases[] = {
      {{}, true, {}},
      {{"--link", "/tmp/x"}, true, {"/tmp/x", "", 9600, -1, false}},
      {{"--device", "/dev/ttyUSB0", "--baud", "19200"},
       true,
       {"", "/dev/ttyUSB0", 19200, -1, false}},
      {{"--quit-after-ms", "500"}, true, {"", "", 9600, 500, false}},
      {{"--help"}, true, {"", "", 9600, -1, true}},
      {{"--link"}, false, {}},
      {{"--baud", "fast"}, false, {}},
      {{"--baud", "-3"}, false, {}},
      {{"--link", "/tmp/x", "--device", "/dev/ttyS1"}, false, {}},
      {{"--colour"}, false, {}},
  };
  for (const OptionsCase& c : cases) {
    std::string error;
    std::optional<Options> got = parseOptions(c.args, error);
    ASSERT_EQ(got.has_value(), c.ok) << (c.args.empty() ? "" : c.args[0]);
    if (!got) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(got->linkPath, c.expected.linkPath);
    EXPECT_EQ(got->devicePath, c.expected.devicePath);
    EXPECT_EQ(got->baudRate, c.expected.baudRate);
    EXPECT_EQ(got->quitAfterMs, c.expected.quitAfterMs);
    EXPECT_EQ(got->help, c.expected.help);
  }
}

}  // namespace
}  // namespace vdisplay::test
