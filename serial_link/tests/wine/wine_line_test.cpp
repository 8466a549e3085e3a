// SPDX-License-Identifier: MIT
// The line settings as the Linux end of the line sees them. The peer answers
// '?' with the speed, the stop bits and whether the terminal is raw.
#include "wine_support.h"

namespace wine_test {
namespace {

class WineLine : public PortTest {};

TEST_F(WineLine, SetupAppliesSpeedAndStopBitsAndKeepsTheLineRaw) {
  struct Case {
    int32_t baud, stop_code;
    const char* seen;
  };
  const Case cases[] = {{9600, 1, "speed=9600 stop=1 raw=1\n"},
                        {19200, 2, "speed=19200 stop=2 raw=1\n"},
                        {115200, 1, "speed=115200 stop=1 raw=1\n"},
                        {1200, 2, "speed=1200 stop=2 raw=1\n"}};
  ASSERT_NE(OpenCom232(kCom1), -1);
  for (const Case& c : cases) {
    ASSERT_EQ(SetupCom232(c.baud, 8, c.stop_code, 0, 1000), 1) << c.baud;
    ASSERT_TRUE(SendByte('?'));
    EXPECT_EQ(ReadLine(), c.seen);
  }
  EXPECT_TRUE(Messages().empty());
}

TEST_F(WineLine, Rs485SetupKeepsTheOtherSettings) {
  ASSERT_NE(OpenCom232(16), -1);
  ASSERT_EQ(SetupCom232(38400, 8, 2, 0, 1000), 1);
  ASSERT_TRUE(SendByte('?'));
  EXPECT_EQ(ReadLine(), "speed=38400 stop=2 raw=1\n");
}

TEST_F(WineLine, DataBitsAndParityReachTheLine) {
  GTEST_SKIP() << "a Linux pseudo-terminal forces 8 data bits and no parity whatever Wine "
                  "sets; the data-bit and parity mapping is tested through the recording fake";
}

}  // namespace
}  // namespace wine_test
