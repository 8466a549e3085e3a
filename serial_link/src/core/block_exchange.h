// SPDX-License-Identifier: MIT
// The stop-and-wait handshake under SendStream and ReadStream.
#pragma once

#include <cstdint>

namespace vardlink {

// SendStream and ReadStream; `data` and `buffer` are never null.
int32_t SendBlock(const uint8_t* data, uint8_t length);
int32_t ReceiveBlock(uint8_t* buffer);

// Reads a byte up to protocol::kReplyReads times, stopping at the first value equal
// to `first` or `second`; every other byte and every time-out uses up one
// read. Returns the last value read (-1 for a time-out).
int16_t AwaitReply(uint8_t first, uint8_t second);

}  // namespace vardlink
