// SPDX-License-Identifier: MIT
// ReadStream fed arbitrary peer bytes while a journal transfer is under way,
// into a buffer of exactly the documented 254 bytes.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz_peer.h"

using namespace vardlink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzPeer peer(data, size);
  const std::unique_ptr<uint8_t[]> buffer(new uint8_t[VARDLINK_STREAM_BUFFER_SIZE]);
  JournalRequested = true;
  const int32_t length = ReadStream(buffer.get());
  fuzz::Require(length >= 0 && length <= 253);
  fuzz::Require(JournalRequested);
  // At most 10 reads for SOH, the length byte, 253 data bytes and the check.
  fuzz::Require(size - peer.Unread() <= 10 + 1 + 254);
  return 0;
}
