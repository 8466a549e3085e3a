// SPDX-License-Identifier: MIT
// The device goes away while a call waits on it: the call ends at the first
// failed platform call instead of waiting out its time-out, every later call
// fails at once, the first write that finds the device gone says so once,
// and the port opens again once a device is back on COM1.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "fault_counting_platform.h"
#include "presenter_recorder.h"
#include "protocol_fixture.h"

namespace vardlink::test {
namespace {

using namespace std::chrono_literals;

// Long enough that a read ended by its time-out is plainly not one ended by
// the hang-up; no test here waits for it.
constexpr int32_t kReadTimeoutMs = 10000;
const Bytes kRequestData = {0x46, 0x00, 0x00};

class VanishingDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    handle_ = OpenCom232(0);
    ASSERT_GE(handle_, 3);
    ASSERT_EQ(SetupCom232(115200, 8, 1, 0, kReadTimeoutMs), 1);
  }
  void TearDown() override {
    if (unplug_.joinable()) unplug_.join();
    CloseCom232();
  }

  // Closes the line's far end from another thread after `delay`, once
  // `before` (peer steps on the line) has run.
  void UnplugAfter(std::chrono::milliseconds delay, std::function<void()> before = {}) {
    unplug_ = std::thread([this, delay, before] {
      if (before) before();
      std::this_thread::sleep_for(delay);
      line_->Hangup();
    });
  }
  void JoinUnplug() { unplug_.join(); }

  // Fills the terminal's output queue with bytes nobody reads, until it
  // stays full: the pseudo-terminal moves bytes on a little after a refusal.
  void FillOutputQueue() {
    const Bytes chunk(4096, 0x55);
    for (int settled = 0; settled < 3;) {
      bool took = false;
      while (write(handle_, chunk.data(), chunk.size()) > 0) took = true;
      settled = took ? 0 : settled + 1;
      std::this_thread::sleep_for(20ms);
    }
  }

  // The one message of a loss, from the first write that found it.
  std::string LossMessage() const {
    return "COM1 (" + line_->TerminalPath() +
           "): Input/output error\nThe device was removed or stopped answering: close the port "
           "and open it again.";
  }

  // Every call after the device vanished fails without waiting: no read
  // waits out its time-out and nothing is accepted. Whichever call failed
  // first, one message in all says that the device is gone.
  void ExpectLaterCallsFailAtOnce() {
    counting_.Reset();
    EXPECT_FALSE(SendByte(0x41));
    SendString(kRequestData.data(), 3);
    EXPECT_EQ(ReadByte(), -1);
    EXPECT_EQ(SendStream(kRequestData.data(), 3), 0);
    GuardedBuffer record(VARDLINK_RECORD_BUFFER_SIZE);
    EXPECT_EQ(GetFlowBill(record.data()), -1);
    EXPECT_FALSE(JournalRequested);
    EXPECT_EQ(RS485_CallECR(1), 0);
    EXPECT_TRUE(record.Untouched());

    const IoCounts& c = counting_.counts;
    EXPECT_EQ(c.read_timeouts, 0u);
    EXPECT_EQ(c.read_failures, c.reads);
    EXPECT_EQ(c.bytes_written, 0u);
    EXPECT_EQ(c.write_failures, c.writes);
    ASSERT_EQ(messages_.Messages().size(), 1u);
    EXPECT_EQ(messages_.Messages()[0].text, LossMessage());
  }

  // A new device on COM1: the next OpenCom232 gets a working line.
  void ExpectReopenWorks() {
    const size_t shown = messages_.Messages().size();
    line_.reset();
    line_.emplace(1);
    ASSERT_GE(OpenCom232(0), 3);
    ASSERT_EQ(SetupCom232(9600, 8, 1, 0, 1000), 1);
    EXPECT_TRUE(SendByte(0x5A));
    EXPECT_EQ(line_->ReadExactly(1, 1s), Bytes{0x5A});
    line_->Write({0xA5});
    EXPECT_EQ(ReadByte(), 0xA5);
    EXPECT_EQ(messages_.Messages().size(), shown);
  }

  CountingPlatform counting_;
  ScopedPlatform platform_{counting_, NativeSystem()};
  PresenterRecorder messages_;
  std::optional<PtyPeer> line_{std::in_place, 1};
  int32_t handle_ = -1;
  std::thread unplug_;
};

// The cable is pulled with no call under way: of all the writes after it,
// the first says so; after a new open the next loss is said again.
TEST_F(VanishingDevice, EachLossIsShownOnceByTheFirstWriteThatFindsIt) {
  for (size_t loss = 1; loss <= 2; ++loss) {
    line_->Hangup();
    for (int i = 0; i < 3; ++i) {
      EXPECT_FALSE(SendByte(0x41));
      SendString(kRequestData.data(), 3);
    }
    ASSERT_EQ(messages_.Messages().size(), loss);
    EXPECT_EQ(messages_.Messages().back().text, LossMessage());
    ExpectReopenWorks();
  }
}

TEST_F(VanishingDevice, MidStringWriteOnAFullQueue) {
  const Bytes big(1 << 20, 0x55);  // far more than the terminal queues
  UnplugAfter(200ms);
  counting_.Reset();
  SendString(big.data(), static_cast<int32_t>(big.size()));
  JoinUnplug();

  // The queue took some bytes, then the waiting write failed and ended it.
  EXPECT_GT(counting_.counts.bytes_written, 0u);
  EXPECT_LT(counting_.counts.bytes_written, big.size());
  EXPECT_EQ(counting_.counts.write_failures, 1u);
  EXPECT_TRUE(counting_.counts.last_write_failed);

  ExpectLaterCallsFailAtOnce();
  ExpectReopenWorks();
}

TEST_F(VanishingDevice, MidByteWriteOnAFullQueue) {
  FillOutputQueue();
  UnplugAfter(200ms);
  counting_.Reset();
  EXPECT_FALSE(SendByte(0x41));
  JoinUnplug();
  EXPECT_EQ(counting_.counts.bytes_written, 0u);
  EXPECT_EQ(counting_.counts.write_failures, 1u);

  ExpectLaterCallsFailAtOnce();
  ExpectReopenWorks();
}

TEST_F(VanishingDevice, MidByteRead) {
  UnplugAfter(200ms);
  counting_.Reset();
  EXPECT_EQ(ReadByte(), -1);
  JoinUnplug();
  EXPECT_EQ(counting_.counts.reads, 1u);
  EXPECT_EQ(counting_.counts.read_failures, 1u);

  ExpectLaterCallsFailAtOnce();
  ExpectReopenWorks();
}

// The register takes the request, announces a record and sends only the
// start of its frame before it vanishes.
TEST_F(VanishingDevice, MidJournalBlock) {
  Bytes seen;
  UnplugAfter(200ms, [this, &seen] {
    const auto take = [&](size_t n) {
      const Bytes got = line_->ReadExactly(n, 2s);
      seen.insert(seen.end(), got.begin(), got.end());
    };
    take(1);
    line_->Write(kAck);
    take(kRequestFrame.size());
    line_->Write(kAck);
    line_->Write(kSoh);
    take(1);
    line_->Write({0x03, 0x46});
  });
  GuardedBuffer record(VARDLINK_RECORD_BUFFER_SIZE);
  counting_.Reset();
  EXPECT_EQ(GetFlowBill(record.data()), -3);
  JoinUnplug();

  EXPECT_EQ(Hex(seen), Hex(Concat({kSoh, kRequestFrame, kAck})));
  EXPECT_FALSE(JournalRequested);
  EXPECT_TRUE(record.Untouched());
  EXPECT_TRUE(record.GuardIntact());
  // The read that waited for the third block byte failed; the NAK for the
  // missing byte could not go out.
  EXPECT_EQ(counting_.counts.read_timeouts, 0u);
  EXPECT_EQ(counting_.counts.read_failures, 1u);
  EXPECT_EQ(counting_.counts.write_failures, 1u);
  EXPECT_TRUE(counting_.counts.last_write_failed);

  ExpectLaterCallsFailAtOnce();
  ExpectReopenWorks();
}

}  // namespace
}  // namespace vardlink::test
