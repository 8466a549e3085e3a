// SPDX-License-Identifier: MIT
// A null pointer with a length gets the call's failure result, and the line
// is not touched.
#include <gtest/gtest.h>

#include <functional>

#include "fake_platform.h"
#include "port_state.h"
#include "vardlink.h"

namespace vardlink::test {
namespace {

struct NullCase {
  const char* name;
  std::function<int32_t()> call;
  int32_t failure;
};

const NullCase kNullCases[] = {
    {"SendStream", [] { return SendStream(nullptr, 5); }, 0},
    {"ReadStream", [] { return ReadStream(nullptr); }, 0},
    {"GetFlowBill", [] { return GetFlowBill(nullptr); }, -1},
    {"CalcChecksum", [] { return int32_t{CalcChecksum(nullptr, 10)}; }, 0},
    {"SendString",
     [] {
       SendString(nullptr, 5);
       return 0;
     },
     0},
};

TEST(NullBuffer, FailsWithoutTouchingTheLine) {
  InstalledFake installed;
  RecordingPlatform& fake = installed.fake;
  // A peer that acknowledges everything and has a block ready.
  fake.on_write = [&](const std::vector<uint8_t>&) { fake.PeerSends({0x06, 0x01, 0x02}); };
  ASSERT_EQ(OpenCom232(0), 7);
  for (const NullCase& c : kNullCases) {
    JournalRequested = true;  // ReadStream would read a block
    fake.calls.clear();
    EXPECT_EQ(c.call(), c.failure) << c.name;
    EXPECT_TRUE(fake.calls.empty()) << c.name << " made " << fake.calls.size() << " calls";
  }
}

}  // namespace
}  // namespace vardlink::test
