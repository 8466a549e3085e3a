// SPDX-License-Identifier: MIT
// A peer on a real pseudo-terminal floods up to a megabyte of random bytes
// while a block exchange runs: each call ends within its bounded reads and
// writes, with its specified code, and never writes past the caller's buffer.
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

#include "fault_counting_platform.h"
#include "presenter_recorder.h"
#include "protocol_fixture.h"

namespace vardlink::test {
namespace {

// Most reads a call can make: SendStream 10 attempts of 10 reads plus 10
// after the frame; ReadStream 10 for SOH, the length byte, 253 data bytes and
// the check byte; GetFlowBill both.
constexpr uint32_t kSendStreamReads = 10 * 10 + 10;
constexpr uint32_t kReadStreamReads = 10 + 1 + 253 + 1;
constexpr uint32_t kGetFlowBillReads = kSendStreamReads + kReadStreamReads;
// Most bytes a call writes: 10 SOH and a frame; two ACK or an ACK and a NAK.
constexpr uint32_t kSendStreamWrites = 10 + 5;
constexpr uint32_t kReadStreamWrites = 2;

constexpr size_t kFloodBytes = 1 << 20;
const Bytes kRequestData = {0x46, 0x00, 0x00};

// Writes kFloodBytes of random bytes to the line as fast as it takes them,
// draining what the library sends, until stopped.
class Flood {
 public:
  Flood(PtyPeer& line, unsigned seed, bool with_handshake_bytes)
      : thread_([this, &line, seed, with_handshake_bytes] {
          Run(line.MasterFd(), seed, with_handshake_bytes);
        }) {}
  ~Flood() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  size_t Offered() const { return offered_; }
  bool Done() const { return offered_ >= kFloodBytes; }

 private:
  void Run(int fd, unsigned seed, bool with_handshake_bytes) {
    std::mt19937 rng(seed);
    Bytes chunk(4096);
    size_t pending = 0;  // unsent bytes at the end of chunk
    while (!stop_ && (offered_ < kFloodBytes || pending > 0)) {
      if (pending == 0) {
        for (uint8_t& b : chunk) {
          b = static_cast<uint8_t>(rng());
          if (!with_handshake_bytes && (b == 0x01 || b == 0x06 || b == 0x15)) b = 0x55;
        }
        pending = chunk.size();
      }
      pollfd p{fd, POLLIN | POLLOUT, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      uint8_t drain[256];
      if (p.revents & POLLIN) (void)!read(fd, drain, sizeof drain);
      if (!(p.revents & POLLOUT)) continue;
      const ssize_t n = write(fd, chunk.data() + chunk.size() - pending, pending);
      if (n > 0) {
        pending -= static_cast<size_t>(n);
        offered_ += static_cast<size_t>(n);
      }
    }
  }

  std::atomic<bool> stop_{false};
  std::atomic<size_t> offered_{0};
  std::thread thread_;
};

class FloodingPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(OpenCom232(0), 3);
    ASSERT_EQ(SetupCom232(115200, 8, 1, 0, 200), 1);
  }
  void TearDown() override { CloseCom232(); }

  void ExpectWithin(uint32_t reads, uint32_t bytes_written) {
    const IoCounts& c = counting_.counts;
    EXPECT_LE(c.reads, reads);
    EXPECT_LE(c.bytes_written, bytes_written);
    EXPECT_EQ(c.read_failures + c.write_failures, 0u);
  }

  CountingPlatform counting_;
  ScopedPlatform platform_{counting_, NativeSystem()};
  PresenterRecorder messages_;
  PtyPeer line_{1};
};

// Without SOH, ACK or NAK in the flood every reply wait uses up all its reads
// and every call fails with its code.
TEST_F(FloodingPeer, WithoutHandshakeBytesEveryWaitRunsOut) {
  Flood flood(line_, 1, false);

  counting_.Reset();
  EXPECT_EQ(SendStream(kRequestData.data(), 3), 0);
  EXPECT_EQ(counting_.counts.reads, 100u);
  EXPECT_EQ(counting_.counts.bytes_written, 10u);  // ten SOH, no frame

  counting_.Reset();
  JournalRequested = true;
  GuardedBuffer stream(VARDLINK_STREAM_BUFFER_SIZE);
  EXPECT_EQ(ReadStream(stream.data()), 0);
  EXPECT_EQ(counting_.counts.reads, 10u);
  EXPECT_EQ(counting_.counts.bytes_written, 0u);
  EXPECT_TRUE(stream.Untouched());

  counting_.Reset();
  GuardedBuffer record(VARDLINK_RECORD_BUFFER_SIZE);
  EXPECT_EQ(GetFlowBill(record.data()), -3);  // under way: no block
  EXPECT_EQ(counting_.counts.reads, 10u);
  EXPECT_FALSE(JournalRequested);

  counting_.Reset();
  EXPECT_EQ(GetFlowBill(record.data()), -1);  // the request is not acknowledged
  EXPECT_EQ(counting_.counts.reads, 100u);
  EXPECT_EQ(counting_.counts.bytes_written, 10u);
  EXPECT_FALSE(JournalRequested);
  EXPECT_TRUE(record.Untouched());
  EXPECT_TRUE(messages_.Messages().empty());
  EXPECT_GT(counting_.counts.bytes_read, 0u);  // the flood was there
}

// Every byte value, handshake bytes included: the results vary with the
// stream, the bounds do not. Calls go on until the whole megabyte has gone
// out; the purges of the exchange make room for it.
TEST_F(FloodingPeer, OfEveryByteValueEndsEachCallWithinItsBounds) {
  Flood flood(line_, 7, true);
  constexpr int kMaxRounds = 20000;
  int round = 0;
  for (; round < kMaxRounds && !flood.Done() && !HasFailure(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    counting_.Reset();
    const int32_t sent = SendStream(kRequestData.data(), 3);
    EXPECT_TRUE(sent == 0 || sent == 6) << sent;
    ExpectWithin(kSendStreamReads, kSendStreamWrites);

    counting_.Reset();
    JournalRequested = true;
    GuardedBuffer stream(VARDLINK_STREAM_BUFFER_SIZE);
    const int32_t read = ReadStream(stream.data());
    EXPECT_TRUE(read >= 0 && read <= 253) << read;
    ExpectWithin(kReadStreamReads, kReadStreamWrites);
    EXPECT_TRUE(stream.GuardIntact());
    EXPECT_TRUE(JournalRequested);

    counting_.Reset();
    JournalRequested = round % 2 == 0;
    GuardedBuffer record(VARDLINK_RECORD_BUFFER_SIZE);
    const int32_t got = GetFlowBill(record.data());
    EXPECT_TRUE(got >= -3 && got <= 92) << got;
    ExpectWithin(kGetFlowBillReads, kSendStreamWrites + kReadStreamWrites);
    EXPECT_TRUE(record.GuardIntact());
    EXPECT_EQ(JournalRequested, got > 0);
    if (got <= 0) {
      EXPECT_TRUE(record.Untouched());
    }
  }
  EXPECT_TRUE(flood.Done()) << flood.Offered() << " bytes offered in " << round << " rounds";
}

}  // namespace
}  // namespace vardlink::test
