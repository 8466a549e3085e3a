// SPDX-License-Identifier: MIT
// Writes, reads, purges and RS-485 pauses, against a recording fake of the
// platform: what a pseudo-terminal cannot show.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "port_state.h"
#include "vardlink.h"

namespace vardlink::test {
namespace {

using Bytes = std::vector<uint8_t>;
using Names = std::vector<std::string>;

class FakeIo : public ::testing::Test {
 protected:
  RecordingPlatform fake;
  ScopedPlatform guard{fake};

  void Open(int32_t port = 0) {
    ASSERT_NE(OpenCom232(port), -1);
    fake.calls.clear();
  }
  // Exactly `n` bytes on the heap, so that a read past them is caught.
  static std::unique_ptr<uint8_t[]> Buffer(size_t n) {
    auto data = std::make_unique<uint8_t[]>(n);
    for (size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(i + 1);
    return data;
  }
};

TEST_F(FakeIo, NothingReachesThePlatformWithNoPortOpen) {
  EXPECT_FALSE(SendByte(0x41));
  const uint8_t data[] = {1, 2, 3};
  SendString(data, 3);
  EXPECT_EQ(ReadByte(), -1);
  EXPECT_TRUE(fake.calls.empty());
  EXPECT_EQ(EmptyCom232(), 0);  // the purge itself fails on no port
}

TEST_F(FakeIo, PartialWritesContinueAtTheFirstUnsentByte) {
  Open();
  fake.writes = {{3}, {0}, {2}, {4}};
  auto data = Buffer(10);
  SendString(data.get(), 10);
  struct Expected {
    size_t offset, count;
  };
  const Expected expected[] = {{0, 10}, {3, 7}, {3, 7}, {5, 5}, {9, 1}};
  const auto writes = fake.CallsNamed("Write");
  ASSERT_EQ(writes.size(), std::size(expected));
  for (size_t i = 0; i < writes.size(); ++i) {
    EXPECT_EQ(writes[i].bytes, Bytes(data.get() + expected[i].offset, data.get() + 10)) << i;
    EXPECT_EQ(writes[i].args[0], static_cast<int64_t>(expected[i].count)) << i;
  }
  EXPECT_EQ(fake.Sent(), Bytes(data.get(), data.get() + 10));
}

// A host's presenter may close the port while the call that failed is still
// inside it: the close does not wait for that call, and the port goes once
// the call has left.
TEST_F(FakeIo, APresenterThatClosesThePortEndsItWithoutWaiting) {
  Open();
  VardlinkSetMessagePresenter([](const char*, const char*) { CloseCom232(); });
  fake.writes = {{0, true}};
  EXPECT_FALSE(SendByte(0x41));
  EXPECT_TRUE(fake.CallsNamed("Sleep").empty());
  EXPECT_EQ(fake.CallsNamed("Close").size(), 1u);
  EXPECT_FALSE(SendByte(0x42));
  EXPECT_EQ(ComHandle, kInvalidHandle);
}

TEST_F(FakeIo, AWriteFailureEndsTheLoop) {
  Open();
  fake.writes = {{2}, {0, true}};
  auto data = Buffer(8);
  SendString(data.get(), 8);
  EXPECT_EQ(fake.CallsNamed("Write").size(), 2u);

  fake.writes = {{0}, {0, true}};
  EXPECT_FALSE(SendByte(0x41));
  EXPECT_EQ(fake.CallsNamed("Write").size(), 4u);
}

// The platform names no device here (as on Windows): the message names the
// COM port. One message per open, none for a port closed meanwhile.
TEST_F(FakeIo, TheFirstFailedWriteOfAnOpenSaysThePortIsGone) {
  fake.error_texts[5] = "Input/output error";
  const std::string gone =
      "COM3: Input/output error\nThe device was removed or stopped answering: close the port and "
      "open it again.";
  auto data = Buffer(4);
  for (size_t open = 1; open <= 2; ++open) {
    Open(2);
    fake.writes = {{1}, {0, true}, {0, true}, {0, true}};
    SendString(data.get(), 4);
    EXPECT_FALSE(SendByte(0x41));
    SendString(data.get(), 4);
    const auto shown = fake.CallsNamed("ShowMessage");
    ASSERT_EQ(shown.size(), 1u) << open;
    EXPECT_EQ(shown[0].title, "Error");
    EXPECT_EQ(shown[0].text, gone);
  }

  Open(2);
  fake.writes = {{1}, {0, true}};
  fake.on_write = [](const Bytes&) { CloseCom232(); };  // as from another thread
  SendString(data.get(), 4);
  EXPECT_EQ(fake.CallsNamed("Write").size(), 2u);
  EXPECT_TRUE(fake.CallsNamed("ShowMessage").empty());
}

TEST_F(FakeIo, SendByteRepeatsUntilTheByteIsTakenAndSendsTheLowEightBits) {
  Open();
  fake.writes = {{0}, {0}, {1}};
  EXPECT_TRUE(SendByte(0x141));
  EXPECT_EQ(fake.CallsNamed("Write").size(), 3u);
  EXPECT_EQ(fake.Sent(), Bytes{0x41});
}

TEST_F(FakeIo, StringCountsNegativeZeroAndNull) {
  Open();
  const uint8_t text[] = {'a', 'b', 0, 'c', 0};
  SendString(text, -1);
  SendString(text, 0);
  SendString(nullptr, -1);
  SendString(nullptr, 0);
  const auto writes = fake.CallsNamed("Write");
  ASSERT_EQ(writes.size(), 4u);  // one write each; a zero count still writes once
  EXPECT_EQ(writes[0].bytes, (Bytes{'a', 'b'}));
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ(writes[i].args[0], 0) << i;
}

TEST_F(FakeIo, Rs485PausesWrapEachCallOnceAfterTheBytesHaveLeft) {
  Open(17);
  const Names around = {"Sleep", "Write", "WaitSent", "Sleep"};
  SendByte(1);
  EXPECT_EQ(fake.Names(), around);
  fake.calls.clear();
  fake.writes = {{2}};
  auto data = Buffer(5);
  SendString(data.get(), 5);
  EXPECT_EQ(fake.Names(), (Names{"Sleep", "Write", "Write", "WaitSent", "Sleep"}));
  EXPECT_EQ(fake.TotalSleepMs(), 30u);
  for (const Call& c : fake.CallsNamed("Sleep")) EXPECT_EQ(c.args[0], 15);
}

TEST_F(FakeIo, NoPausesOutsideRs485Mode) {
  Open(0);
  SendByte(1);
  auto data = Buffer(5);
  SendString(data.get(), 5);
  EXPECT_EQ(fake.Names(), (Names{"Write", "Write"}));
}

TEST_F(FakeIo, ReadByteReadsOneByteAtATimeAsAnUnsignedValue) {
  Open();
  fake.PeerSends({0xFF, 0x00, 0x80});
  EXPECT_EQ(ReadByte(), 255);
  EXPECT_EQ(ReadByte(), 0);
  EXPECT_EQ(ReadByte(), 128);
  EXPECT_EQ(ReadByte(), -1);  // nothing within the time-out
  EXPECT_EQ(fake.Names(), (Names{"ReadOne", "ReadOne", "ReadOne", "ReadOne"}));
  fake.read_fails = true;
  fake.PeerSends({0x41});
  EXPECT_EQ(ReadByte(), -1);
}

TEST_F(FakeIo, EmptyReturnsThePurgeResult) {
  Open();
  fake.PeerSends({1, 2});
  EXPECT_EQ(EmptyCom232(), 1);
  EXPECT_TRUE(fake.peer_bytes.empty());
  fake.purge_ok = false;
  EXPECT_EQ(EmptyCom232(), 0);
}

}  // namespace
}  // namespace vardlink::test
