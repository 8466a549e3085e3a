// The stop-and-wait handshake under SendStream and ReadStream.
#pragma once

#include <cstdint>

namespace vardlink {

// Reads per reply wait, and SOH attempts per SendStream call.
inline constexpr int kReplyReads = 10;
inline constexpr int kAnnounceAttempts = 10;
// Data lengths: SendStream sends 1..252, ReadStream accepts 1..253.
inline constexpr uint8_t kMaxSendLength = 252;
inline constexpr int16_t kMaxReceiveLength = 253;

// SendStream and ReadStream; `data` and `buffer` are never null.
int32_t SendBlock(const uint8_t* data, uint8_t length);
int32_t ReceiveBlock(uint8_t* buffer);

// Reads a byte up to kReplyReads times, stopping at the first value equal
// to `first` or `second`; every other byte and every time-out uses up one
// read. Returns the last value read (-1 for a time-out).
int16_t AwaitReply(uint8_t first, uint8_t second);

}  // namespace vardlink
