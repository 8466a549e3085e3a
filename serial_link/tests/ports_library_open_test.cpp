// SPDX-License-Identifier: MIT
// The library's open through the user's port map: the map as it is at each
// open, its skipped lines shown once per open, and vardlink-ports writing a
// map that the library then follows.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "presenter_recorder.h"
#include "pty_peer.h"
#include "vardlink.h"

namespace vardlink::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace std::string_literals;
using Bytes = std::vector<uint8_t>;

// COM3 reached through the map only: every variable but VARDLINK_COM3 points
// nowhere, and XDG_CONFIG_HOME is a fresh folder.
class MappedOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "mapped-open-XXXXXX").string();
    config_ = mkdtemp(pattern.data());
    map_ = config_ / "vardlink/ports";
    fs::create_directories(map_.parent_path());
    const char* old = std::getenv("XDG_CONFIG_HOME");
    if (old) old_config_ = old;
    had_config_ = old != nullptr;
    setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
  }
  void TearDown() override {
    CloseCom232();
    if (had_config_) {
      setenv("XDG_CONFIG_HOME", old_config_.c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    fs::remove_all(config_);
  }
  void WriteMap(const std::string& text) { std::ofstream(map_) << text; }

  // The terminal end of a line, with no variable naming it.
  static void Unname(const PtyPeer& peer) {
    unsetenv(("VARDLINK_COM" + std::to_string(peer.ComNumber())).c_str());
  }

  bool Reaches(PtyPeer& peer, uint8_t byte) {
    if (OpenCom232(2) < 3) return false;
    SendByte(byte);
    return peer.ReadExactly(1, 1s) == Bytes{byte};
  }

  UnmappedComs unmapped;
  PresenterRecorder presenter;
  fs::path config_, map_;
  std::string old_config_;
  bool had_config_ = false;
};

TEST_F(MappedOpen, MapIsReadAtEachOpen) {
  PtyPeer first(3), second(4);
  Unname(first);
  Unname(second);
  WriteMap("COM3 = " + first.TerminalPath() + "\n");
  EXPECT_TRUE(Reaches(first, 0x31));
  WriteMap("# moved\nCOM3 = " + second.TerminalPath() + "\n");
  EXPECT_TRUE(Reaches(second, 0x32));
  EXPECT_TRUE(first.Read(1, 50ms).empty());
  EXPECT_TRUE(presenter.Messages().empty());
}

TEST_F(MappedOpen, SkippedLinesAreShownOncePerOpenAndTheRestWorks) {
  PtyPeer peer(3);
  Unname(peer);
  WriteMap("COM17 = /dev/ttyUSB0\nCOM3 = " + peer.TerminalPath() + "\nnonsense\n");
  const std::string expected = "The port maps could not be read in full:\n" + map_.string() +
                               ":1: \"COM17\" is not a port name (COM1 to COM16); line skipped\n" +
                               map_.string() +
                               ":3: not of the form \"COMn = DEVICE\"; line skipped";
  for (int open = 1; open <= 2; ++open) {
    EXPECT_TRUE(Reaches(peer, 0x40));
    ASSERT_EQ(presenter.Messages().size(), static_cast<size_t>(open));
    EXPECT_EQ(presenter.Messages().back().text, expected);
  }
  // A set variable needs no map, and so shows nothing of it.
  setenv("VARDLINK_COM3", peer.TerminalPath().c_str(), 1);
  EXPECT_TRUE(Reaches(peer, 0x41));
  EXPECT_EQ(presenter.Messages().size(), 2u);
}

// The adapter the map names is unplugged: the message says which map chose it.
TEST_F(MappedOpen, MissingMappedDeviceNamesTheMapThatChoseIt) {
  unsetenv("VARDLINK_COM3");
  WriteMap("COM3 = /nonexistent/ttyUSB7\n");
  EXPECT_EQ(OpenCom232(2), -1);
  ASSERT_EQ(presenter.Messages().size(), 1u);
  EXPECT_EQ(presenter.Messages()[0].text,
            "/nonexistent/ttyUSB7: No such file or directory\nCOM3 is /nonexistent/ttyUSB7 as the "
            "user map " +
                map_.string() +
                " says. Run \"vardlink-ports\" to see the serial devices present, and "
                "\"vardlink-ports set COM3 DEVICE\" to map one.");
}

// A map of 64 KiB of bad lines still makes a message of a few lines, and
// bytes a terminal or a presenter would act on (ESC, NUL) arrive escaped.
TEST_F(MappedOpen, SkippedLinesMessageIsBoundedAndEscaped) {
  PtyPeer peer(3);
  Unname(peer);
  std::string text =
      "COM\x1b[2J = /dev/x\nLPT\0001 = /dev/y\n"s + "COM3 = " + peer.TerminalPath() + "\n";
  size_t bad_lines = 2;
  for (; text.size() < 64 * 1024 - 2; ++bad_lines) text += "x\n";
  WriteMap(text);
  EXPECT_TRUE(Reaches(peer, 0x42));
  ASSERT_EQ(presenter.Messages().size(), 1u) << presenter.Messages().back().text;
  const std::string& message = presenter.Messages()[0].text;
  EXPECT_EQ(message.find('\x1b'), std::string::npos);
  EXPECT_NE(message.find(":1: \"COM\\x1B[2J\" is not a port name"), std::string::npos) << message;
  EXPECT_NE(message.find(":2: \"LPT\\x001\" is not a port name"), std::string::npos) << message;
  const size_t shown = 5;
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), static_cast<long>(shown + 1));
  EXPECT_NE(message.find("\n(and " + std::to_string(bad_lines - shown) + " more problems)"),
            std::string::npos)
      << message.substr(message.size() - 200);
  EXPECT_LT(message.size(), 1000u);
}

// A pseudo-terminal stands for a USB adapter; no variable names it.
TEST_F(MappedOpen, PortsProgramSetsComThreeAndTheLibraryReachesIt) {
  PtyPeer adapter(3);
  Unname(adapter);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    execl(VARDLINK_PORTS_PROGRAM, "vardlink-ports", "set", "COM3", adapter.TerminalPath().c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  ASSERT_GE(OpenCom232(2), 3);
  ASSERT_EQ(SetupCom232(9600, 8, 1, 0, 1000), 1);
  const Bytes hello = {0x1F, 0x40, 'h', 'i'};
  SendString(hello.data(), static_cast<int32_t>(hello.size()));
  EXPECT_EQ(adapter.ReadExactly(hello.size(), 1s), hello);
  EXPECT_TRUE(presenter.Messages().empty());
}

}  // namespace
}  // namespace vardlink::test
