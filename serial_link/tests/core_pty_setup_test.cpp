// Line settings and RS-485 timing as they land on a pseudo-terminal. (A
// pseudo-terminal forces 8 data bits and no parity; those mappings are
// covered against the recording fake.)
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "presenter_recorder.h"
#include "pty_peer.h"
#include "vardlink.h"

namespace vardlink::test {
namespace {

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class PtySetup : public ::testing::Test {
 protected:
  PtyPeer peer{1};
  PresenterRecorder presenter;
  void TearDown() override { CloseCom232(); }
};

TEST_F(PtySetup, SpeedAndStopBitsLandInTheTerminal) {
  struct Case {
    int32_t baud, stop_code;
    bool two_stop_bits;
  };
  const Case cases[] = {
      {9600, 1, false}, {115200, 2, true}, {1200, 1, false}, {250000, 2, true}, {19200, 1, false}};
  ASSERT_GE(OpenCom232(0), 3);
  for (const Case& c : cases) {
    ASSERT_EQ(SetupCom232(c.baud, 8, c.stop_code, 0, 100), 1) << c.baud;
    const termios t = peer.TerminalSettings();
    EXPECT_EQ(peer.TerminalSpeed(), static_cast<uint32_t>(c.baud));
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.two_stop_bits) << c.baud;
    EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | IXON | IXOFF), 0u);
    EXPECT_EQ(t.c_cflag & (CREAD | CLOCAL), static_cast<tcflag_t>(CREAD | CLOCAL));
  }
  EXPECT_TRUE(presenter.Messages().empty());
}

// The terminal keeps 8 bits and no parity whatever is asked; asking again
// for what it overrode is no refusal.
TEST_F(PtySetup, RepeatedSetupWithBitsThePtyOverridesGivesOneEveryTime) {
  struct Case {
    int32_t data_bits, parity_code;
  };
  const Case cases[] = {{7, 1}, {5, 0}, {6, 2}, {8, 3}, {7, 0}, {8, 1}};
  ASSERT_GE(OpenCom232(0), 3);
  for (const Case& c : cases) {
    for (int attempt = 1; attempt <= 3; ++attempt) {
      ASSERT_EQ(SetupCom232(9600, c.data_bits, 1, c.parity_code, 1000), 1)
          << c.data_bits << " bits, parity " << c.parity_code << ", attempt " << attempt;
    }
  }
  EXPECT_TRUE(SendByte(0x41));
  EXPECT_EQ(peer.ReadExactly(1, 1s), Bytes{0x41});
  EXPECT_TRUE(presenter.Messages().empty());
}

TEST_F(PtySetup, BadStopBitCodeShowsTheMessageAndCloses) {
  for (int32_t code : {0, 3}) {
    ASSERT_GE(OpenCom232(0), 3);
    EXPECT_EQ(SetupCom232(9600, 8, code, 0, 100), 0);
    EXPECT_FALSE(SendByte(0x41));
  }
  EXPECT_TRUE(peer.Read(1, 50ms).empty());
  ASSERT_EQ(presenter.Messages().size(), 2u);
  for (const Message& m : presenter.Messages()) {
    EXPECT_EQ(m.title, "Error");
    EXPECT_EQ(m.text, "停止位错!");
  }
}

TEST_F(PtySetup, RefusedSettingsCloseThePortSilently) {
  struct Case {
    int32_t baud, data_bits;
  };
  for (const Case& c : {Case{9600, 9}, Case{9600, 4}, Case{0, 8}}) {
    ASSERT_GE(OpenCom232(0), 3);
    EXPECT_EQ(SetupCom232(c.baud, c.data_bits, 1, 0, 100), 0) << c.baud << " " << c.data_bits;
    EXPECT_FALSE(SendByte(0x41));
  }
  EXPECT_TRUE(presenter.Messages().empty());
}

TEST_F(PtySetup, SetupWithNoPortOpenIsZeroOrNegative) {
  EXPECT_LE(SetupCom232(9600, 8, 1, 0, 100), 0);
  ASSERT_GE(OpenCom232(0), 3);
  CloseCom232();
  EXPECT_LE(SetupCom232(9600, 8, 1, 0, 100), 0);
  EXPECT_TRUE(presenter.Messages().empty());
}

TEST_F(PtySetup, Rs485WritesTakeAtLeastThirtyMillisecondsLonger) {
  ASSERT_GE(OpenCom232(16), 3);
  ASSERT_TRUE(RS485());
  ASSERT_EQ(SetupCom232(115200, 8, 1, 0, 100), 1);  // raising RTS fails on a pty: ignored
  const uint8_t data[] = {1, 2, 3, 4};
  auto start = Clock::now();
  EXPECT_TRUE(SendByte(0x41));
  EXPECT_GE(Clock::now() - start, 30ms);
  start = Clock::now();
  SendString(data, 4);
  EXPECT_GE(Clock::now() - start, 30ms);
  EXPECT_EQ(peer.ReadExactly(5, 1s), (Bytes{0x41, 1, 2, 3, 4}));
}

}  // namespace
}  // namespace vardlink::test
