// SPDX-License-Identifier: MIT
// RS485_CallECR and RS485_CloseECR: one frame or byte out, one read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "protocol_fixture.h"
#include "station_call.h"

namespace vardlink::test {
namespace {

// Checks that a station call sends its bytes in one go and judges success by a single read: ACK
// for RS485_CallECR, EOT for RS485_CloseECR. The table runs on a pseudo-terminal, where late
// answers and leftover bytes are real, while the fake shows the order of purge, pauses and write.
// The expected frame belongs to address 0x1234 and ends in its low byte, 0x34.
const Bytes kCallFrame = {0x02, 0x43, 0x61, 0x4C, 0x6C, 0x45, 0x63, 0x52, 0x34};
const Bytes kEot = {0x04};

struct StationCase {
  const char* name;
  bool call;     // RS485_CallECR(0x1234), else RS485_CloseECR()
  Bytes answer;  // what the station sends back
  bool late;     // the answer comes after the read time-out
  int32_t result;
  Bytes left;  // still queued after the call
};

// Test names and failure messages show the case name.
void PrintTo(const StationCase& c, std::ostream* os) {
  *os << c.name;
}

// The rows with leftovers prove that the call reads once: after 15 06 it returns 0 and the 06 is
// still queued, although it would have meant success.
const StationCase kStationCases[] = {
    {"CallAck", true, {0x06}, false, 1, {}},
    {"CallNak", true, {0x15}, false, 0, {}},
    {"CallSilent", true, {}, false, 0, {}},
    {"CallLateAck", true, {0x06}, true, 0, {0x06}},
    {"CallOneReadOnly", true, {0x15, 0x06}, false, 0, {0x06}},
    {"CallAckThenMore", true, {0x06, 0x06}, false, 1, {0x06}},
    {"CloseEot", false, {0x04}, false, 1, {}},
    {"CloseAck", false, {0x06}, false, 0, {}},
    {"CloseSilent", false, {}, false, 0, {}},
    {"CloseLateEot", false, {0x04}, true, 0, {0x04}},
};

class StationLine : public RegisterLineTest, public ::testing::WithParamInterface<StationCase> {};

TEST_P(StationLine, OneReadForTheAnswer) {
  const StationCase& c = GetParam();
  register_.Expect(c.call ? kCallFrame : kEot);
  // The pause is 4 * 50 = 200 ms, well past the 50 ms read time-out, so the call has given up
  // before the answer arrives.
  if (c.late) register_.Pause(std::chrono::milliseconds(4 * kReadTimeoutMs));
  if (!c.answer.empty()) register_.Answer(c.answer);
  register_.Start();

  EXPECT_EQ(c.call ? RS485_CallECR(0x1234) : RS485_CloseECR(), c.result);
  // The transcript must be complete before the leftovers are read, or a late answer might not have
  // been sent yet.
  ExpectPlayed(register_.Finish());
  for (uint8_t expected : c.left) EXPECT_EQ(ReadByte(), expected);
  // A time-out here shows that nothing beyond the listed bytes was queued.
  EXPECT_EQ(ReadByte(), -1);
}

INSTANTIATE_TEST_SUITE_P(Answers, StationLine, ::testing::ValuesIn(kStationCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The register leaves the EOT unanswered, hence the 0 from the close. The frame buffer still holds
// the low address byte afterwards.
TEST_F(RegisterLineTest, CallKeepsTheLastAddress) {
  register_.Expect(kCallFrame).Answer({0x06}).Expect(kEot).Start();
  EXPECT_EQ(RS485_CallECR(0x1234), 1);
  EXPECT_EQ(RS485_CloseECR(), 0);
  ExpectPlayed(register_.Finish());
  EXPECT_EQ(CallEcrFrame[8], 0x34);
}

using StationFake = FakeLineTest;

// Each stale byte is the very answer that would mean success, so a result of 0 shows it was
// dropped before the read.
TEST_F(StationFake, EarlierBytesArePurgedBeforeTheCall) {
  platform_.fake.PeerSends({0x06});
  EXPECT_EQ(RS485_CallECR(1), 0);
  platform_.fake.PeerSends({0x04});
  EXPECT_EQ(RS485_CloseECR(), 0);
  const auto names = platform_.fake.Names();
  const auto purge = std::find(names.begin(), names.end(), "PurgeReceived");
  EXPECT_LT(purge, std::find(names.begin(), names.end(), "Write"));
  const auto purges = platform_.fake.CallsNamed("PurgeReceived");
  EXPECT_EQ(purges.size(), 2u);
}

// Port 16 gets a 15 ms pause on each side of the frame. The exact list also rules out a pause or a
// write per byte.
TEST(StationRs485, FramePausesOnceAroundOneWrite) {
  InstalledFake platform;
  ASSERT_NE(OpenCom232(16), -1);
  platform.fake.calls.clear();
  RS485_CallECR(0x1234);

  std::vector<std::string> sleeps_and_writes;
  for (const Call& c : platform.fake.calls) {
    if (c.name == "Write") sleeps_and_writes.push_back("Write " + Hex(c.bytes));
    if (c.name == "Sleep") sleeps_and_writes.push_back("Sleep " + std::to_string(c.args[0]));
  }
  EXPECT_EQ(sleeps_and_writes,
            (std::vector<std::string>{"Sleep 15", "Write " + Hex(kCallFrame), "Sleep 15"}));
}

TEST(StationNoPort, BothGiveZeroAndWriteNothing) {
  InstalledFake platform;
  platform.fake.PeerSends({0x06, 0x04});
  // With purging disabled the good answers stay queued, so the zeros cannot come from an emptied
  // queue.
  platform.fake.purge_discards = false;
  EXPECT_EQ(RS485_CallECR(1), 0);
  EXPECT_EQ(RS485_CloseECR(), 0);
  EXPECT_TRUE(platform.fake.CallsNamed("Write").empty());
  EXPECT_TRUE(platform.fake.CallsNamed("ReadOne").empty());
}

}  // namespace
}  // namespace vardlink::test
