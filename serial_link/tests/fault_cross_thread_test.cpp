// SPDX-License-Identifier: MIT
// A purge or close from another thread ends a read that is waiting, and the
// next port's bytes go to the next read; a purge leaves a waiting write
// alone. (Run under ThreadSanitizer too.)
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "presenter_recorder.h"
#include "pty_peer.h"
#include "vardlink.h"

namespace vardlink::test {
namespace {

using namespace std::chrono_literals;

// Long enough that a read waiting it out fails the test's bound.
constexpr int32_t kReadTimeoutMs = 20000;

struct WakeCase {
  const char* name;
  void (*end_the_wait)();
  bool reopen;  // the port is opened again before the peer sends
};

const WakeCase kWakeCases[] = {
    {"Purge", [] { EmptyCom232(); }, false},
    {"Close", [] { CloseCom232(); }, true},
};

void PrintTo(const WakeCase& c, std::ostream* os) {
  *os << c.name;
}

class CrossThread : public ::testing::TestWithParam<WakeCase> {
 protected:
  PtyPeer peer{1};
  void TearDown() override { CloseCom232(); }
};

TEST_P(CrossThread, EndsAWaitingReadAndTheNextByteGoesToTheNextRead) {
  const WakeCase& c = GetParam();
  ASSERT_GE(OpenCom232(0), 3);
  ASSERT_EQ(SetupCom232(9600, 8, 1, 0, kReadTimeoutMs), 1);
  auto reader = std::async(std::launch::async, [] { return ReadByte(); });
  // Whether or not the reader is already waiting, the call ends its read.
  std::this_thread::sleep_for(50ms);
  c.end_the_wait();
  ASSERT_EQ(reader.wait_for(std::chrono::milliseconds(kReadTimeoutMs / 2)),
            std::future_status::ready);
  EXPECT_EQ(reader.get(), -1);

  if (c.reopen) {
    ASSERT_GE(OpenCom232(0), 3);
    ASSERT_EQ(SetupCom232(9600, 8, 1, 0, 1000), 1);
  }
  peer.Write({0x5A});
  EXPECT_EQ(ReadByte(), 0x5A);
}

// The purge is of received bytes: a write that waits for room on a line
// whose peer does not read goes on, and every byte arrives.
TEST(CrossThreadWrite, APurgeLeavesAWaitingWriteAloneAndLosesNothing) {
  PtyPeer peer{1};
  PresenterRecorder messages;
  ASSERT_GE(OpenCom232(0), 3);
  ASSERT_EQ(SetupCom232(9600, 8, 1, 0, 1000), 1);
  // More than a pseudo-terminal holds, so that the write waits for room.
  std::vector<uint8_t> data(256 * 1024);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  auto writer = std::async(std::launch::async,
                           [&] { SendString(data.data(), static_cast<int32_t>(data.size())); });
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(EmptyCom232(), 1);
  EXPECT_EQ(peer.ReadExactly(data.size(), 20s), data);
  writer.get();
  EXPECT_TRUE(messages.Messages().empty());
  CloseCom232();
}

INSTANTIATE_TEST_SUITE_P(Calls, CrossThread, ::testing::ValuesIn(kWakeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vardlink::test
