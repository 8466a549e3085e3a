// SPDX-License-Identifier: MIT
// Byte and string traffic over a pseudo-terminal line.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "pty_peer.h"
#include "vardlink.h"

namespace vardlink::test {
namespace {

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Includes the values a terminal in its usual mode would translate or act on, such as carriage
// return, Ctrl-C and Ctrl-D, so a line that is not raw fails the comparison.
Bytes AllByteValues() {
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
  return all;
}

// Rounds down to whole milliseconds: 59.9 ms counts as 59 and fails a check for at least 60.
std::chrono::milliseconds Since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

class PtyIo : public ::testing::Test {
 protected:
  PtyPeer peer{1};

  // Descriptors 0 to 2 are the standard streams, so a newly opened port is expected at 3 or above.
  void SetUp() override { ASSERT_GE(OpenCom232(0), 3); }
  void TearDown() override { CloseCom232(); }

  // Reads with ReadByte until `n` bytes or `limit`; works with or without a
  // read time-out in force.
  static Bytes ReadBytes(size_t n, std::chrono::milliseconds limit) {
    Bytes got;
    const auto deadline = Clock::now() + limit;
    // A -1 from ReadByte only means nothing came yet, so the loop goes on. The deadline is checked
    // between reads, so the last read can overrun it by one read time-out.
    while (got.size() < n && Clock::now() < deadline) {
      const int16_t value = ReadByte();
      if (value >= 0) got.push_back(static_cast<uint8_t>(value));
    }
    return got;
  }

  void ExpectAllBytesBothWays() {
    const Bytes all = AllByteValues();
    for (uint8_t b : all) ASSERT_TRUE(SendByte(b));
    EXPECT_EQ(peer.ReadExactly(256, 2s), all);
    SendString(all.data(), 256);
    EXPECT_EQ(peer.ReadExactly(256, 2s), all);

    peer.Write(all);
    EXPECT_EQ(ReadBytes(256, 2s), all);
    // An echoing terminal would send the peer's own bytes back to it, so the peer must see
    // nothing.
    EXPECT_TRUE(peer.Read(1, 100ms).empty()) << "echoed back";
  }
};

// Opening alone must already make the line raw, since no setup has run.
TEST_F(PtyIo, AllByteValuesPassBothWaysBeforeSetup) {
  ExpectAllBytesBothWays();
}

TEST_F(PtyIo, AllByteValuesPassBothWaysAfterSetup) {
  ASSERT_EQ(SetupCom232(115200, 8, 1, 0, 200), 1);
  ExpectAllBytesBothWays();
}

TEST_F(PtyIo, SendStringCounts) {
  const uint8_t data[] = {'A', 0, 'B', 0, 0xFF, 'C', 0};
  struct Case {
    int32_t count;
    Bytes expected;
  };
  // A count of -1 stops before the first zero byte and sends just 'A'; a count of 5 sends the
  // zeros as data.
  for (const Case& c : {Case{-1, {'A'}}, Case{0, {}}, Case{5, {'A', 0, 'B', 0, 0xFF}}}) {
    SendString(data, c.count);
    EXPECT_EQ(peer.Read(16, 100ms), c.expected) << c.count;
  }
}

TEST_F(PtyIo, SendByteSendsTheLowEightBits) {
  EXPECT_TRUE(SendByte(0x141));
  EXPECT_TRUE(SendByte(-1));
  EXPECT_EQ(peer.ReadExactly(2, 1s), (Bytes{0x41, 0xFF}));
}

TEST_F(PtyIo, BeforeSetupAReadReturnsAtOnce) {
  const auto start = Clock::now();
  EXPECT_EQ(ReadByte(), -1);
  EXPECT_LT(Since(start), 500ms);
}

TEST_F(PtyIo, ReadTimesOutAfterTheSetTimeAndReturnsWaitingBytesAtOnce) {
  ASSERT_EQ(SetupCom232(9600, 8, 1, 0, 60), 1);
  auto start = Clock::now();
  EXPECT_EQ(ReadByte(), -1);
  EXPECT_GE(Since(start), 60ms);

  // The long time-out makes the two outcomes easy to tell apart: a read that ignored the waiting
  // byte would take 5000 ms, far over the 2500 ms limit.
  ASSERT_EQ(SetupCom232(9600, 8, 1, 0, 5000), 1);
  peer.Write({0xFF});
  std::this_thread::sleep_for(50ms);
  start = Clock::now();
  EXPECT_EQ(ReadByte(), 255);
  EXPECT_LT(Since(start), 2500ms);
}

TEST_F(PtyIo, AByteArrivingDuringTheWaitEndsItAtOnce) {
  ASSERT_EQ(SetupCom232(9600, 8, 1, 0, 5000), 1);
  // The delay gives the read below time to start waiting before the byte comes.
  std::thread sender([this] {
    std::this_thread::sleep_for(100ms);
    peer.Write({0x7E});
  });
  const auto start = Clock::now();
  EXPECT_EQ(ReadByte(), 0x7E);
  EXPECT_LT(Since(start), 2500ms);
  sender.join();
}

TEST_F(PtyIo, OneSecondTimeoutAsTheProgramUsesIt) {
  ASSERT_EQ(SetupCom232(9600, 8, 1, 0, 1000), 1);
  peer.Write({0x31});
  std::this_thread::sleep_for(50ms);
  auto start = Clock::now();
  EXPECT_EQ(ReadByte(), 0x31);
  EXPECT_LT(Since(start), 500ms);
  start = Clock::now();
  EXPECT_EQ(ReadByte(), -1);
  EXPECT_GE(Since(start), 1000ms);
  EXPECT_LT(Since(start), 3000ms);
}

TEST_F(PtyIo, EmptyDiscardsReceivedBytes) {
  ASSERT_EQ(SetupCom232(9600, 8, 1, 0, 50), 1);
  peer.Write({1, 2, 3});
  // Lets the bytes reach the input queue first; one that arrived after the purge would be read
  // below.
  std::this_thread::sleep_for(50ms);
  EXPECT_NE(EmptyCom232(), 0);
  EXPECT_EQ(ReadByte(), -1);
}

// The 5000 ms time-out is still in force, so finishing within 2500 ms shows that the read noticed
// the hangup instead of waiting it out.
TEST_F(PtyIo, AVanishedLineEndsReadsAndWrites) {
  ASSERT_EQ(SetupCom232(9600, 8, 1, 0, 5000), 1);
  peer.Hangup();
  const auto start = Clock::now();
  EXPECT_EQ(ReadByte(), -1);
  EXPECT_FALSE(SendByte(0x41));
  const uint8_t data[] = {1, 2, 3};
  SendString(data, 3);
  EXPECT_LT(Since(start), 2500ms);
}

}  // namespace
}  // namespace vardlink::test
