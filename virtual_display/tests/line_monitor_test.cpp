// SPDX-License-Identifier: MIT
// The line monitor keeps the newest entries, however large the batch.
#include <gtest/gtest.h>

#include "line_monitor.h"

namespace vdisplay::test {
namespace {

// Each detail holds the entry's place in the whole stream, so a kept entry shows which ones went
// before it.
std::vector<MonitorEntry> Numbered(size_t first, size_t count) {
  std::vector<MonitorEntry> out(count);
  for (size_t i = 0; i < count; ++i) out[i].detail = std::to_string(first + i);
  return out;
}

TEST(LineMonitor, KeepsTheNewestEntriesOfEveryBatchSize) {
  constexpr size_t kMax = LineMonitor::kMaxEntries;
  struct Case {
    std::vector<size_t> batches;
    size_t kept;
  };
  // With kMax - 10 and then 30 entries the total is kMax + 20, so numbers 20 to kMax + 19 stay.
  // The last row has a batch that alone exceeds the limit.
  const Case cases[] = {
      {{5}, 5},
      {{kMax - 1, 1}, kMax},
      {{kMax - 10, 30}, kMax},
      {{kMax * 3 / 4, kMax * 3 / 4, kMax * 3 / 4}, kMax},
      {{10, kMax * 5 / 2}, kMax},
  };
  for (const Case& c : cases) {
    LineMonitor monitor;
    size_t total = 0;
    for (size_t size : c.batches) {
      monitor.Append(Numbered(total, size));
      total += size;
    }
    ASSERT_EQ(monitor.Entries().size(), c.kept);
    EXPECT_EQ(monitor.ShownRows(), static_cast<int>(c.kept));
    // Checking both ends shows that the oldest entries went.
    EXPECT_EQ(monitor.Entries().front().detail, std::to_string(total - c.kept));
    EXPECT_EQ(monitor.Entries().back().detail, std::to_string(total - 1));
  }
}

}  // namespace
}  // namespace vdisplay::test
