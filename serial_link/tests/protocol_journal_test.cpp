// SPDX-License-Identifier: MIT
// GetFlowBill against a scripted cash register on a pseudo-terminal.
#include <gtest/gtest.h>

#include <optional>

#include "presenter_recorder.h"
#include "protocol_fixture.h"

namespace vardlink::test {
namespace {

// Plays the register's side of the journal exchange and checks each GetFlowBill call by its
// result, the bytes copied out, the message shown and the JournalRequested flag. JournalLine
// scripts a whole transcript on a pseudo-terminal: the steps are queued first, Start lets the
// register play them, the library calls follow, and Finish returns the report. JournalFake uses
// the recording fake instead, where the exact bytes sent can be counted. JournalRequested links
// one call to the next, so most tests make a second call to see whether it sends a new request.
constexpr const char* kNotRecord = "不是收款机流水记录";
constexpr const char* kBadType = "流水记录类型码错！";
constexpr const char* kBadLength = "流水记录长度格式错！";

class JournalLine : public RegisterLineTest {
 protected:
  // Register side of a request: SOH/ACK, the request frame, ACK.
  void ExpectRequest() { register_.Expect(kSoh).Answer(kAck).Expect(kRequestFrame).Answer(kAck); }
  // Register side of offering one block.
  void Offer(const Bytes& block) {
    // Frame adds the length and checksum, so a block of 00 00 goes out as 02 00 00 FE, the same
    // bytes as kEndFrame.
    register_.Answer(kSoh).Expect(kAck).Answer(Frame(block)).Expect(kAck);
  }

  PresenterRecorder messages_;
  GuardedBuffer record_{VARDLINK_RECORD_BUFFER_SIZE};
};

// The request is scripted once for two calls, so a second request from the library would break the
// transcript. The record frame checks out because 03 + 46 + 06 + 00 + B1 is 0x100, which is 0 in
// one byte.
TEST_F(JournalLine, TwoCallWorkedExample) {
  ExpectRequest();
  register_.Answer(kSoh).Expect(kAck).Answer({0x03, 0x46, 0x06, 0x00, 0xB1}).Expect(kAck);
  register_.Answer(kSoh).Expect(kAck).Answer(kEndFrame).Expect(kAck);
  register_.Start();

  EXPECT_EQ(GetFlowBill(record_.data()), 2);
  // The leading 0x46 is not copied. EE is the buffer's fill value, so the third byte shows that
  // exactly two bytes were written.
  EXPECT_EQ(Hex(record_.Head(3)), "06 00 EE");
  EXPECT_TRUE(JournalRequested);
  EXPECT_EQ(GetFlowBill(record_.data()), 0);
  EXPECT_FALSE(JournalRequested);

  ExpectPlayed(register_.Finish());
  EXPECT_TRUE(messages_.Messages().empty());
}

// One block offered to a fresh call and what must follow from it. A call that leaves the journal
// requested must not request again, so the last two fields are opposites in each row.
struct RecordCase {
  const char* name;
  std::optional<Bytes> block;  // nullopt: the register offers nothing
  int32_t result;
  const char* message;  // nullptr: none
  bool requested_after;
  bool next_call_requests;
};

// Test names and failure messages show the case name.
void PrintTo(const RecordCase& c, std::ostream* os) {
  *os << c.name;
}

// The block padded (or cut) to n bytes.
Bytes WithLength(Bytes block, size_t n) {
  // The 0x5A padding lets a row state just the bytes that matter and the total length.
  block.resize(n, 0x5A);
  return block;
}

// A good result is the block length less the leading 0x46, so 13 bytes give 12. The type is the
// low five bits of the second byte: 0xE6 counts as 6 and 0x20 as 0. Type 7 takes 3 + 6 * count
// bytes, with the count in the low four bits of the third byte: 3 gives 21 and 15 gives 93. It
// also accepts 51 bytes whatever that formula gives, as the row with count 3 shows.
const RecordCase kRecordCases[] = {
    {"Type6", Bytes{0x46, 0x06, 0x00}, 2, nullptr, true, false},
    {"Type25", WithLength({0x46, 0x19}, 9), 8, nullptr, true, false},
    {"Type2", WithLength({0x46, 0x02}, 13), 12, nullptr, true, false},
    {"Type2Short", WithLength({0x46, 0x02}, 12), -1, kBadLength, false, true},
    {"Type2Long", WithLength({0x46, 0x02}, 14), -1, kBadLength, false, true},
    {"Type1", Bytes{0x46, 0x01}, -1, kBadLength, false, true},
    {"HighTypeBitsKept", Bytes{0x46, 0xE6, 0x00}, 2, nullptr, true, false},
    {"Type7Count0", Bytes{0x46, 0x07, 0x00}, 2, nullptr, true, false},
    {"Type7CountHighBitsIgnored", Bytes{0x46, 0x27, 0xF0}, 2, nullptr, true, false},
    {"Type7Count3", WithLength({0x46, 0x07, 0x03}, 21), 20, nullptr, true, false},
    {"Type7Count3Of22", WithLength({0x46, 0x07, 0x03}, 22), -1, kBadLength, false, true},
    {"Type7FixedLength", WithLength({0x46, 0x07, 0x03}, 51), 50, nullptr, true, false},
    {"Type7Count15", WithLength({0x46, 0x07, 0x0F}, 93), 92, nullptr, true, false},
    {"Type7Count15TooLong", WithLength({0x46, 0x07, 0x0F}, 94), -1, kBadLength, false, true},
    {"LoneF", Bytes{0x46}, -1, kBadLength, false, true},
    {"LoneZero", Bytes{0x00}, -1, kNotRecord, false, true},
    {"ZeroOne", Bytes{0x00, 0x01, 0x05}, -1, kNotRecord, false, true},
    {"NotF", Bytes{0x47, 0x06, 0x00}, -1, kNotRecord, false, true},
    {"EndShortest", Bytes{0x00, 0x00}, 0, nullptr, false, true},
    {"EndLonger", Bytes{0x00, 0x00, 0x46, 0x06}, 0, nullptr, false, true},
    {"Type0", Bytes{0x46, 0x00, 0x00}, -2, kBadType, false, true},
    {"Type0x20", Bytes{0x46, 0x20, 0x00}, -2, kBadType, false, true},
    {"Type0xE0", Bytes{0x46, 0xE0, 0x00}, -2, kBadType, false, true},
    {"Type26", Bytes{0x46, 0x1A, 0x00}, -2, kBadType, false, true},
    {"Type31", Bytes{0x46, 0x1F, 0x00}, -2, kBadType, false, true},
    {"NoBlock", std::nullopt, -3, nullptr, false, true},
};

class RecordChecks : public JournalLine, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(RecordChecks, ResultMessageStateAndNextCall) {
  const RecordCase& c = GetParam();
  ExpectRequest();
  // Without a block the register stays silent after acknowledging the request, which leads to the
  // -3 row.
  if (c.block) Offer(*c.block);
  // The next call: a new request or not, then the end of the journal.
  if (c.next_call_requests) ExpectRequest();
  Offer({0x00, 0x00});
  register_.Start();

  EXPECT_EQ(GetFlowBill(record_.data()), c.result);
  if (c.result > 0) {
    // The copy starts at the type byte and keeps its high bits, so 46 E6 00 arrives as E6 00.
    EXPECT_EQ(record_.Head(c.result), Bytes(c.block->begin() + 1, c.block->end()));
  } else {
    EXPECT_TRUE(record_.Untouched());
  }
  EXPECT_TRUE(record_.GuardIntact());
  EXPECT_EQ(JournalRequested, c.requested_after);
  // This has to be an ASSERT because the lines below index the first message.
  ASSERT_EQ(messages_.Messages().size(), c.message ? 1u : 0u);
  if (c.message) {
    EXPECT_EQ(messages_.Messages()[0].title, "Error");
    EXPECT_EQ(messages_.Messages()[0].text, c.message);
  }

  // The second call must consume the rest of the script, so a wrong guess about a new request
  // shows up in its result or in the report.
  EXPECT_EQ(GetFlowBill(record_.data()), 0);
  ExpectPlayed(register_.Finish());
}

INSTANTIATE_TEST_SUITE_P(Blocks, RecordChecks, ::testing::ValuesIn(kRecordCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- On the recording fake ----------------------------------------------

class JournalFake : public FakeLineTest {
 protected:
  // The register answers every SOH with `to_soh` and every frame with
  // `to_frame`.
  void Answer(const Bytes& to_soh, const Bytes& to_frame) {
    // The answer is queued inside the write itself, so it is already waiting when the library next
    // reads.
    platform_.fake.on_write = [this, to_soh, to_frame](const Bytes& sent) {
      platform_.fake.PeerSends(sent == kSoh ? to_soh : to_frame);
    };
  }
  // Counting 0x01 bytes is enough here because the request frame and ACK contain none.
  size_t SohSent() const {
    const Bytes sent = platform_.fake.Sent();
    return std::count(sent.begin(), sent.end(), 0x01);
  }

  PresenterRecorder messages_;
  GuardedBuffer record_{VARDLINK_RECORD_BUFFER_SIZE};
};

// Each call gives up after ten refused SOH bytes. The flag stays false, so the second call starts
// over and brings the total to 20.
TEST_F(JournalFake, UnacknowledgedRequestIsSentAgainNextCall) {
  Answer(kNak, kNak);
  EXPECT_EQ(GetFlowBill(record_.data()), -1);
  EXPECT_EQ(SohSent(), 10u);
  EXPECT_FALSE(JournalRequested);
  EXPECT_EQ(GetFlowBill(record_.data()), -1);
  EXPECT_EQ(SohSent(), 20u);
  EXPECT_TRUE(messages_.Messages().empty());
  EXPECT_TRUE(record_.Untouched());
}

// Once SOH is acknowledged, a refused frame ends the call: the exact comparison rules out a second
// attempt.
TEST_F(JournalFake, RequestFrameRefusedGivesMinusOne) {
  Answer(kAck, kNak);
  EXPECT_EQ(GetFlowBill(record_.data()), -1);
  EXPECT_EQ(Hex(platform_.fake.Sent()), Hex(Concat({kSoh, kRequestFrame})));
  EXPECT_FALSE(JournalRequested);
  EXPECT_TRUE(messages_.Messages().empty());
}

// After a record the next call writes nothing before it waits for SOH.
TEST_F(JournalFake, UnderWayCallSendsNothingFirst) {
  JournalRequested = true;
  platform_.fake.PeerSends(kSoh);
  // The first ACK answers the SOH and releases the block. The second one acknowledges the block,
  // and the captured flag keeps it from queuing another.
  platform_.fake.on_write = [this, offered = false](const Bytes& sent) mutable {
    if (sent == kAck && !offered) platform_.fake.PeerSends(Frame({0x46, 0x06, 0x00}));
    offered = true;
  };
  EXPECT_EQ(GetFlowBill(record_.data()), 2);
  EXPECT_EQ(Hex(platform_.fake.Sent()), Hex(Concat({kAck, kAck})));
}

}  // namespace
}  // namespace vardlink::test
