// SPDX-License-Identifier: MIT
// The virtual display's terminal served by a real ser2net: the library
// reaches it as rfc2217://, its commands change the display's face, and
// each set-up's speed lands on the terminal.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "main_window.h"
#include "ser2net_server.h"
#include "terminal_line.h"
#include "test_bytes.h"
#include "vardlink.h"
#include "wait_until.h"

namespace vdisplay::test {
namespace {

using vardlink::test::Ser2netServer;

// Reads the speed through a descriptor of its own, which works because the setting belongs to the
// terminal and not to one opening of it. B0 stands for a failure and matches none of the speeds
// tested.
speed_t TerminalSpeed(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return B0;
  termios t{};
  const speed_t speed = tcgetattr(fd, &t) == 0 ? cfgetospeed(&t) : B0;
  close(fd);
  return speed;
}

class NetworkEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Ser2netServer::Program().empty()) GTEST_SKIP() << "ser2net is not installed";
    std::string error;
    auto line = TerminalLine::OpenPseudoTerminal(error);
    ASSERT_TRUE(line) << error;
    // Taken before the line moves into the window; the server needs the path afterwards.
    path_ = line->TerminalPath();
    window_ = std::make_unique<MainWindow>(std::move(line), QString());
    server_ = std::make_unique<Ser2netServer>(path_, Ser2netServer::Mode::kRfc2217);
    // Set before OpenCom232(), so that COM1 leads to the server's address. TearDown() removes it
    // again and also runs after a skip.
    setenv("VARDLINK_COM1", server_->Url().c_str(), 1);
    ASSERT_GE(OpenCom232(0), 3);
  }
  void TearDown() override {
    CloseCom232();
    unsetenv("VARDLINK_COM1");
  }

  std::string Line(int row) const { return window_->GetInterpreter().State().LineText(row); }

  std::string path_;
  std::unique_ptr<MainWindow> window_;
  // Declared last, so destroyed first: the server goes before the window that owns the terminal it
  // serves.
  std::unique_ptr<Ser2netServer> server_;
};

TEST_F(NetworkEndToEnd, CommandsReachTheDisplayAtEverySpeed) {
  struct Case {
    int32_t baud;
    speed_t code;
    const char* text;
  };
  const Case cases[] = {{9600, B9600, "nine six"},
                        {19200, B19200, "one nine two"},
                        {2400, B2400, "two four"},
                        {115200, B115200, "one one five"}};
  for (const Case& c : cases) {
    ASSERT_EQ(SetupCom232(c.baud, 8, 1, 0, 1000), 1) << c.baud;
    EXPECT_EQ(TerminalSpeed(path_), c.code) << c.baud;
    // The clear puts each text at the start of the row, where starts_with looks for it.
    std::vector<uint8_t> bytes = Hex("0C") + Text(c.text);
    SendString(bytes.data(), static_cast<int32_t>(bytes.size()));
    EXPECT_TRUE(WaitUntil([&] { return Line(0).starts_with(c.text); })) << c.baud;
  }
  // The command's two bytes go out in separate calls and must still be read as one command.
  SendByte(0x1F);
  SendByte(0x40);
  EXPECT_TRUE(WaitUntil([&] { return Line(0).starts_with("SELF TEST"); }));
}

}  // namespace
}  // namespace vdisplay::test
