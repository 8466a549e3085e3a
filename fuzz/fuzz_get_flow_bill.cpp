// SPDX-License-Identifier: MIT
// GetFlowBill fed arbitrary peer bytes, into a record buffer of exactly the
// documented 92 bytes. The first input byte says whether a transfer is
// already under way; calls go on while records come.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz_peer.h"

using namespace vardlink;

namespace {
constexpr int kMaxCalls = 64;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  fuzz::FuzzPeer peer(data + 1, size - 1);
  const std::unique_ptr<uint8_t[]> record(new uint8_t[VARDLINK_RECORD_BUFFER_SIZE]);
  JournalRequested = (data[0] & 1) != 0;
  int32_t result = 1;
  for (int call = 0; call < kMaxCalls && result > 0; ++call) {
    result = GetFlowBill(record.get());
    fuzz::Require(result >= -3 && result <= VARDLINK_RECORD_BUFFER_SIZE);
    fuzz::Require(JournalRequested == (result > 0));
  }
  return 0;
}
