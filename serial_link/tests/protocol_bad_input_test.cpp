// SPDX-License-Identifier: MIT
// A peer that floods garbage, answers late or falls silent mid-block, on the
// recording fake: every call ends within its bounded number of reads, returns
// its specified code and writes nothing past the caller's buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "presenter_recorder.h"
#include "protocol_fixture.h"

namespace vardlink::test {
namespace {

// Most reads a call can make: SendStream 10 attempts of 10 reads plus 10
// after the frame; ReadStream 10 for SOH, the length byte, 253 data bytes and
// the check byte; GetFlowBill both.
constexpr size_t kSendStreamReads = 10 * 10 + 10;
constexpr size_t kReadStreamReads = 10 + 1 + 253 + 1;
constexpr size_t kGetFlowBillReads = kSendStreamReads + kReadStreamReads;

const Bytes kData = {0x46, 0x00, 0x00};

class BadPeer : public FakeLineTest {
 protected:
  void SetUp() override {
    FakeLineTest::SetUp();
    platform_.fake.calls.clear();
  }

  // Every read finds a byte: a garbage stream rich in the bytes the
  // handshake looks for.
  void Flood(unsigned seed) {
    platform_.fake.on_idle_read = [this, rng = std::mt19937(seed)]() mutable {
      static constexpr uint8_t kAlphabet[] = {0x01, 0x06, 0x15, 0x00, 0x46, 0x03, 0xFF, 0x07};
      const uint32_t pick = rng() % 12;
      platform_.fake.PeerSends({pick < 8 ? kAlphabet[pick] : static_cast<uint8_t>(rng())});
    };
  }
  // The peer sends `bytes` once `reads` reads have found nothing.
  void AnswerAfter(size_t reads, Bytes bytes) {
    platform_.fake.on_idle_read = [this, reads, bytes, idle = size_t{0}]() mutable {
      if (++idle == reads + 1) platform_.fake.PeerSends(bytes);
    };
  }
  size_t Count(uint8_t byte) const {
    const Bytes sent = platform_.fake.Sent();
    return std::count(sent.begin(), sent.end(), byte);
  }

  PresenterRecorder messages_;
};

TEST_F(BadPeer, FloodEndsEveryCallWithinItsReads) {
  for (unsigned seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Flood(seed);

    platform_.fake.calls.clear();
    const int32_t sent = SendStream(kData.data(), 3);
    EXPECT_TRUE(sent == 0 || sent == 6) << sent;
    EXPECT_LE(Reads(), kSendStreamReads);
    EXPECT_LE(Count(0x01), 10u);

    platform_.fake.calls.clear();
    JournalRequested = true;
    GuardedBuffer stream(VARDLINK_STREAM_BUFFER_SIZE);
    const int32_t read = ReadStream(stream.data());
    EXPECT_TRUE(read >= 0 && read <= 253) << read;
    EXPECT_LE(Reads(), kReadStreamReads);
    EXPECT_TRUE(stream.GuardIntact());
    EXPECT_TRUE(JournalRequested);

    platform_.fake.calls.clear();
    JournalRequested = seed % 2 == 0;
    GuardedBuffer record(VARDLINK_RECORD_BUFFER_SIZE);
    const int32_t got = GetFlowBill(record.data());
    EXPECT_TRUE(got >= -3 && got <= 92) << got;
    EXPECT_LE(Reads(), kGetFlowBillReads);
    EXPECT_TRUE(record.GuardIntact());
    EXPECT_EQ(JournalRequested, got > 0);
    if (got <= 0) {
      EXPECT_TRUE(record.Untouched());
    }
  }
}

TEST_F(BadPeer, GarbageWithoutControlBytesUsesUpEveryRead) {
  platform_.fake.on_idle_read = [this] { platform_.fake.PeerSends({0x55}); };
  EXPECT_EQ(SendStream(kData.data(), 3), 0);
  EXPECT_EQ(Reads(), 100u);
  EXPECT_EQ(Hex(platform_.fake.Sent()), Hex(Bytes(10, 0x01)));

  platform_.fake.calls.clear();
  JournalRequested = true;
  GuardedBuffer stream(VARDLINK_STREAM_BUFFER_SIZE);
  EXPECT_EQ(ReadStream(stream.data()), 0);
  EXPECT_EQ(Reads(), 10u);
  EXPECT_TRUE(platform_.fake.Sent().empty());
}

TEST_F(BadPeer, SilentLine) {
  EXPECT_EQ(SendStream(kData.data(), 3), 0);
  EXPECT_EQ(Reads(), 100u);

  platform_.fake.calls.clear();
  GuardedBuffer record(VARDLINK_RECORD_BUFFER_SIZE);
  JournalRequested = true;
  EXPECT_EQ(GetFlowBill(record.data()), -3);
  EXPECT_EQ(Reads(), 10u);
  EXPECT_FALSE(JournalRequested);
  EXPECT_TRUE(record.Untouched());
  EXPECT_TRUE(messages_.Messages().empty());
}

// SOH within the 10 reads is taken; one read later it is not.
TEST_F(BadPeer, LateSoh) {
  JournalRequested = true;
  GuardedBuffer stream(VARDLINK_STREAM_BUFFER_SIZE);
  AnswerAfter(10, kSoh);
  EXPECT_EQ(ReadStream(stream.data()), 0);
  EXPECT_EQ(Reads(), 10u);
  EXPECT_TRUE(platform_.fake.Sent().empty());

  platform_.fake.calls.clear();
  platform_.fake.peer_bytes.clear();
  AnswerAfter(9, kSoh);
  platform_.fake.on_write = [this](const Bytes&) { platform_.fake.PeerSends(Frame(kData)); };
  EXPECT_EQ(ReadStream(stream.data()), 3);
}

// An ACK to the frame one read too late: 0, and the frame is not sent again.
TEST_F(BadPeer, LateAckToTheFrame) {
  platform_.fake.on_write = [this](const Bytes& sent) {
    if (sent == kSoh)
      platform_.fake.PeerSends(kAck);
    else
      AnswerAfter(10, kAck);
  };
  EXPECT_EQ(SendStream(kData.data(), 3), 0);
  EXPECT_EQ(Hex(platform_.fake.Sent()), Hex(Concat({kSoh, Frame(kData)})));
  EXPECT_EQ(Reads(), 1u + 10u);
}

// The block stops after `cut` of its frame bytes.
class SilentMidBlock : public BadPeer, public ::testing::WithParamInterface<size_t> {
 protected:
  void OfferCutBlock() {
    const Bytes frame = Frame({0x46, 0x06, 0x00});
    const Bytes cut(frame.begin(), frame.begin() + GetParam());
    platform_.fake.PeerSends(kSoh);
    platform_.fake.on_write = [this, cut, offered = false](const Bytes& sent) mutable {
      if (sent == kAck && !offered) platform_.fake.PeerSends(cut);
      offered = true;
    };
  }
  // NAK only for a missing data or check byte, not for a missing length.
  size_t ExpectedNaks() const { return GetParam() == 0 ? 0 : 1; }
};

TEST_P(SilentMidBlock, ReadStreamNaksOnceAndGivesZero) {
  OfferCutBlock();
  JournalRequested = true;
  GuardedBuffer stream(VARDLINK_STREAM_BUFFER_SIZE);
  EXPECT_EQ(ReadStream(stream.data()), 0);
  EXPECT_EQ(Hex(platform_.fake.Sent()), Hex(Concat({kAck, Bytes(ExpectedNaks(), 0x15)})));
  EXPECT_TRUE(stream.GuardIntact());
  EXPECT_TRUE(JournalRequested);
}

TEST_P(SilentMidBlock, GetFlowBillGivesMinusThreeAndEndsTheTransfer) {
  OfferCutBlock();
  JournalRequested = true;
  GuardedBuffer record(VARDLINK_RECORD_BUFFER_SIZE);
  EXPECT_EQ(GetFlowBill(record.data()), -3);
  EXPECT_FALSE(JournalRequested);
  EXPECT_TRUE(record.Untouched());
  EXPECT_TRUE(record.GuardIntact());
  EXPECT_TRUE(messages_.Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(FrameBytes, SilentMidBlock, ::testing::Values(0, 1, 2, 3, 4));

// With no port open nothing is written and nothing waits.
TEST(NoPort, EveryCallReturnsAtOnce) {
  InstalledFake platform;
  PresenterRecorder messages;
  GuardedBuffer buffer(VARDLINK_STREAM_BUFFER_SIZE);
  EXPECT_EQ(SendStream(kData.data(), 3), 0);
  JournalRequested = true;
  EXPECT_EQ(ReadStream(buffer.data()), 0);
  EXPECT_EQ(GetFlowBill(buffer.data()), -3);
  EXPECT_EQ(GetFlowBill(buffer.data()), -1);
  EXPECT_TRUE(platform.fake.CallsNamed("Write").empty());
  EXPECT_TRUE(platform.fake.CallsNamed("ReadOne").empty());
  EXPECT_TRUE(buffer.Untouched());
  EXPECT_TRUE(messages.Messages().empty());
}

}  // namespace
}  // namespace vardlink::test
