// SPDX-License-Identifier: MIT
// Each fault option of vardlink-register gives the library's result and
// message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presenter_recorder.h"
#include "register_line.h"
#include "vardlink.h"

namespace vregister::test {
namespace {

using vardlink::test::Message;
using vardlink::test::PresenterRecorder;

constexpr const char* kNotRecord = "不是收款机流水记录";
constexpr const char* kBadType = "流水记录类型码错！";
constexpr const char* kBadLength = "流水记录长度格式错！";

std::vector<std::string> Texts(const std::vector<Message>& messages) {
  std::vector<std::string> texts;
  for (const Message& m : messages) texts.push_back(m.text);
  return texts;
}

struct FaultCase {
  const char* name;
  std::vector<std::string> args;
  int32_t send_stream;  // SendStream of a 3-byte block
  int32_t flow_bill;    // the first GetFlowBill after it
  const char* message;  // what that call shows, or nullptr
};

class RegisterFault : public RegisterLine, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(RegisterFault, GivesTheLibrarysResultAndMessage) {
  const FaultCase& c = GetParam();
  std::vector<std::string> args{"--journal", VREGISTER_EXAMPLE_JOURNAL};
  args.insert(args.end(), c.args.begin(), c.args.end());
  Open(args);
  PresenterRecorder messages;
  const uint8_t block[] = {0x10, 0x20, 0x30};
  EXPECT_EQ(SendStream(block, sizeof block), c.send_stream);
  uint8_t record[VARDLINK_RECORD_BUFFER_SIZE];
  EXPECT_EQ(GetFlowBill(record), c.flow_bill);
  const std::vector<std::string> want =
      c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{};
  EXPECT_EQ(Texts(messages.Messages()), want);
}

// The example journal's first record is of type 2, 12 bytes.
INSTANTIATE_TEST_SUITE_P(
    Options, RegisterFault,
    ::testing::Values(
        FaultCase{"None", {}, 6, 12, nullptr},
        FaultCase{"NoAck", {"--fault", "no-ack"}, 0, -1, nullptr},
        FaultCase{"NakSoh", {"--fault", "nak-soh"}, 0, -1, nullptr},
        FaultCase{"NakFrame", {"--fault=nak-frame"}, 0, -1, nullptr},
        FaultCase{"BadCheck", {"--fault", "bad-check"}, 6, -3, nullptr},
        FaultCase{"NotRecord", {"--fault", "not-record"}, 6, -1, kNotRecord},
        FaultCase{"WrongType", {"--fault", "wrong-type"}, 6, -2, kBadType},
        FaultCase{"WrongLength", {"--fault", "wrong-length"}, 6, -1, kBadLength},
        FaultCase{"Stall", {"--fault", "stall"}, 6, -3, nullptr},
        // The library's reply wait takes 9 stray bytes.
        FaultCase{"Noise", {"--fault", "noise"}, 6, 12, nullptr},
        // Nine refused SOH, the tenth is taken; ten use up
        // SendStream's attempts, and the request then goes through.
        FaultCase{"NakSohNineTimes", {"--fault", "nak-soh", "--fault-count", "9"}, 6, 12, nullptr},
        FaultCase{"NakSohTenTimes", {"--fault", "nak-soh", "--fault-count", "10"}, 0, 12, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vregister::test
