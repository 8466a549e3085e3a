// SPDX-License-Identifier: MIT
// SendStream and ReadStream against a scripted cash register on a
// pseudo-terminal, plus the length refusals on the recording fake.
#include <gtest/gtest.h>

#include <algorithm>

#include "protocol_fixture.h"

namespace vardlink::test {
namespace {

const Bytes kData = {0x46, 0x00, 0x00};
// Length, data, check byte. The check byte brings the sum of the whole frame to 0 modulo 256: 0x03
// + 0x46 = 0x49, and 0x49 + 0xB7 = 0x100.
const Bytes kDataFrame = {0x03, 0x46, 0x00, 0x00, 0xB7};

// ---- SendStream ----------------------------------------------------------

using SendStreamLine = RegisterLineTest;

TEST_F(SendStreamLine, OneBlockTransfer) {
  register_.Expect(kSoh).Answer(kAck).Expect(kDataFrame).Answer(kAck).Start();
  EXPECT_EQ(SendStream(kData.data(), 3), 6);
  ExpectPlayed(register_.Finish());
}

// One attempt reads up to ten bytes after its SOH, so an ACK in tenth place still counts.
TEST_F(SendStreamLine, NineOtherBytesThenAckIsTaken) {
  const Bytes nine_then_ack = {0x00, 0xFF, 0x02, 0x03, 0x04, 0x05, 0x07, 0x41, 0x99, 0x06};
  register_.Expect(kSoh).Answer(nine_then_ack).Expect(kDataFrame).Answer(kAck).Start();
  EXPECT_EQ(SendStream(kData.data(), 3), 6);
  ExpectPlayed(register_.Finish());
}

// The ten bytes before the ACK use up the first attempt. The second SOH then finds the ACK already
// waiting, so the script gives no new answer before the frame. A purge ahead of each SOH would
// lose that ACK and break this exchange.
TEST_F(SendStreamLine, TenOtherBytesStartTheNextAttempt) {
  const Bytes ten_then_ack = {0x00, 0xFF, 0x02, 0x03, 0x04, 0x05, 0x07, 0x41, 0x99, 0x01, 0x06};
  // The eleventh byte (ACK) is still queued when the second SOH goes out.
  register_.Expect(kSoh).Answer(ten_then_ack).Expect(kSoh).Expect(kDataFrame).Answer(kAck).Start();
  EXPECT_EQ(SendStream(kData.data(), 3), 6);
  ExpectPlayed(register_.Finish());
}

TEST_F(SendStreamLine, EverySohRefusedGivesTenSohAndNoFrame) {
  register_.Repeat(10, kSoh, kNak).Start();
  EXPECT_EQ(SendStream(kData.data(), 3), 0);
  ExpectPlayed(register_.Finish());
}

// Only the SOH is retried. Once the frame is out, a NAK ends the call with 0.
TEST_F(SendStreamLine, RefusedFrameIsNeverSentAgain) {
  register_.Expect(kSoh).Answer(kAck).Expect(kDataFrame).Answer(kNak).Start();
  EXPECT_EQ(SendStream(kData.data(), 3), 0);
  ExpectPlayed(register_.Finish());
}

// 252 data bytes with the length and check bytes make 254. The product i * 7 wraps at 256 (i = 37
// gives 3) but repeats no value within the block, so a lost or swapped byte would show.
TEST_F(SendStreamLine, LongestBlockIsOneFrame) {
  Bytes data(252);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  const Bytes frame = Frame(data);
  ASSERT_EQ(frame.size(), 254u);
  register_.Expect(kSoh).Answer(kAck).Expect(frame).Answer(kAck).Start();
  EXPECT_EQ(SendStream(data.data(), 252), 6);
  ExpectPlayed(register_.Finish());
}

using SendStreamFake = FakeLineTest;

// SendStream takes 1 to 252 bytes; 253 is refused here although ReadStream accepts a block of that
// length. A failed handshake also returns 0, so the write and read counts are what show that the
// line was left alone.
TEST_F(SendStreamFake, RefusedLengthsSendAndReadNothing) {
  const Bytes data(256, 0x41);
  for (int length : {0, 253, 254, 255}) {
    EXPECT_EQ(SendStream(data.data(), static_cast<uint8_t>(length)), 0) << length;
  }
  EXPECT_EQ(Writes(), 0u);
  EXPECT_EQ(Reads(), 0u);
}

TEST_F(SendStreamFake, FrameIsOneWriteAfterAPurge) {
  // Answers both writes, the SOH and the frame, with an ACK.
  platform_.fake.on_write = [this](const Bytes&) { platform_.fake.PeerSends(kAck); };
  const Bytes one = {0x7F};
  EXPECT_EQ(SendStream(one.data(), 1), 6);
  const auto writes = platform_.fake.CallsNamed("Write");
  ASSERT_EQ(writes.size(), 2u);
  // The check byte again completes the sum: 0x01 + 0x7F + 0x80 = 0x100.
  EXPECT_EQ(Hex(writes[1].bytes), Hex({0x01, 0x7F, 0x80}));
  // SOH, ACK read, purge, frame.
  const auto names = platform_.fake.Names();
  const auto first = [&](const char* name) { return std::find(names.begin(), names.end(), name); };
  // The first write is the SOH, so the search for the frame starts one call after it. The size
  // check above makes sure that both exist.
  const auto frame_write = std::find(first("Write") + 1, names.end(), "Write");
  EXPECT_LT(first("ReadOne"), first("PurgeReceived"));
  // A surplus ACK left from the handshake would otherwise pass for the answer to the frame. If no
  // purge was made, find gives end() and this fails too.
  EXPECT_LT(first("PurgeReceived"), frame_write);
}

// ---- ReadStream ----------------------------------------------------------

class ReadStreamLine : public RegisterLineTest {
 protected:
  void SetUp() override {
    RegisterLineTest::SetUp();
    // Without this flag ReadStream returns 0 before it touches the line.
    JournalRequested = true;
  }
  GuardedBuffer buffer_{VARDLINK_STREAM_BUFFER_SIZE};
};

// The first ACK accepts the SOH, the second the block. The result counts data bytes only, yet the
// check byte is stored after them, so the buffer needs one byte more than the result. The length
// byte is not stored.
TEST_F(ReadStreamLine, OneBlockTransfer) {
  register_.Answer(kSoh).Expect(kAck).Answer(kDataFrame).Expect(kAck).Start();
  EXPECT_EQ(ReadStream(buffer_.data()), 3);
  ExpectPlayed(register_.Finish());
  EXPECT_EQ(Hex(buffer_.Head(4)), "46 00 00 B7");
  EXPECT_TRUE(JournalRequested);
}

TEST_F(ReadStreamLine, LongestBlockFillsAll254Bytes) {
  Bytes data(253);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(0xFF - i);
  const Bytes frame = Frame(data);
  register_.Answer(kSoh).Expect(kAck).Answer(frame).Expect(kAck).Start();
  EXPECT_EQ(ReadStream(buffer_.data()), 253);
  ExpectPlayed(register_.Finish());
  EXPECT_EQ(buffer_.Head(254), Bytes(frame.begin() + 1, frame.end()));
  EXPECT_TRUE(buffer_.GuardIntact());
}

// Length bytes outside 1..253 end the call with no reply after the first ACK.
class ReadStreamBadLength : public ReadStreamLine, public ::testing::WithParamInterface<uint8_t> {};

TEST_P(ReadStreamBadLength, GivesZeroAndNoReply) {
  // A length of 0 followed by 0x00 would even have a correct sum, so the length itself must be
  // what is refused. For 254 the 256 bytes hold a whole block: length, data and check byte.
  Bytes offer = {GetParam()};
  offer.resize(256, 0x00);  // whatever follows is not read as a block
  register_.Answer(kSoh).Expect(kAck).Answer(offer).Start();
  EXPECT_EQ(ReadStream(buffer_.data()), 0);
  ExpectPlayed(register_.Finish());
  EXPECT_TRUE(buffer_.Untouched());
  EXPECT_TRUE(buffer_.GuardIntact());
}

INSTANTIATE_TEST_SUITE_P(LengthByte, ReadStreamBadLength, ::testing::Values(0, 254, 255));

// A wrong sum is not answered at all, while a block that stops short, as in the next test, gets a
// NAK. The caller sees 0 for both.
TEST_F(ReadStreamLine, BadSumGivesZeroAndNoReply) {
  Bytes frame = kDataFrame;
  frame.back() = 0xB8;
  register_.Answer(kSoh).Expect(kAck).Answer(frame).Start();
  EXPECT_EQ(ReadStream(buffer_.data()), 0);
  ExpectPlayed(register_.Finish());
}

TEST_F(ReadStreamLine, SilenceInTheDataGivesOneNak) {
  register_.Answer(kSoh).Expect(kAck).Answer({0x03, 0x46, 0x00}).Expect(kNak).Start();
  EXPECT_EQ(ReadStream(buffer_.data()), 0);
  ExpectPlayed(register_.Finish());
  // Data is stored as it arrives, so the two bytes received stay in the buffer although the call
  // returns 0.
  EXPECT_EQ(Hex(buffer_.Head(3)), "46 00 EE");
}

TEST_F(ReadStreamLine, NakInsteadOfSohGivesZeroAndNoReply) {
  register_.Answer(kNak).Start();
  EXPECT_EQ(ReadStream(buffer_.data()), 0);
  ExpectPlayed(register_.Finish());
}

// The SOHs a sender repeats while it waits are purged before the ACK.
TEST_F(ReadStreamLine, RepeatedSohIsPurgedBeforeTheAck) {
  // Left unpurged, the second SOH would be read as a length of 1, the third as its data and 0x03
  // as the check byte. Their sum is 5, not 0, so the block would be lost.
  register_.Answer({0x01, 0x01, 0x01}).Expect(kAck).Answer(kDataFrame).Expect(kAck).Start();
  EXPECT_EQ(ReadStream(buffer_.data()), 3);
  ExpectPlayed(register_.Finish());
}

using ReadStreamFake = FakeLineTest;

TEST_F(ReadStreamFake, NothingHappensWithoutAJournalRequest) {
  platform_.fake.PeerSends(Concat({kSoh, kDataFrame}));
  GuardedBuffer buffer(VARDLINK_STREAM_BUFFER_SIZE);
  // Compared with a count taken just before the call, so that calls recorded earlier do not
  // matter.
  const size_t calls_before = platform_.fake.calls.size();
  EXPECT_EQ(ReadStream(buffer.data()), 0);
  EXPECT_EQ(platform_.fake.calls.size(), calls_before);
  // The SOH and the five frame bytes are all still waiting for a later call.
  EXPECT_EQ(platform_.fake.peer_bytes.size(), 6u);
  EXPECT_TRUE(buffer.Untouched());
}

}  // namespace
}  // namespace vardlink::test
