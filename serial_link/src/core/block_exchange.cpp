// SPDX-License-Identifier: MIT
// Framed blocks: length byte, data, and a check byte that brings the 8-bit sum
// of all of them to 0. Announced with SOH, acknowledged with ACK.
#include "block_exchange.h"

#include <cstring>

#include "port_core.h"
#include "port_state.h"
#include "protocol.h"

namespace vardlink {
namespace {

// Sends SOH until the peer answers ACK; false after protocol::kAnnounceAttempts.
bool Announce() {
  for (int attempt = 0; attempt < protocol::kAnnounceAttempts; ++attempt) {
    WriteByte(protocol::kSoh);
    if (AwaitReply(protocol::kAck, protocol::kNak) == protocol::kAck) return true;
  }
  return false;
}

// Reads `count` bytes into `buffer`, adding them to `sum`. On a missing byte
// answers NAK and returns false.
bool ReceiveBytes(uint8_t* buffer, int count, uint8_t& sum) {
  for (int i = 0; i < count; ++i) {
    const int16_t value = ReadOneByte();
    if (value < 0) {
      WriteByte(protocol::kNak);
      return false;
    }
    buffer[i] = static_cast<uint8_t>(value);
    sum = static_cast<uint8_t>(sum + buffer[i]);
  }
  return true;
}

}  // namespace

int16_t AwaitReply(uint8_t first, uint8_t second) {
  int16_t value = -1;
  for (int read = 0; read < protocol::kReplyReads; ++read) {
    value = ReadOneByte();
    if (value == first || value == second) break;
  }
  return value;
}

int32_t SendBlock(const uint8_t* data, uint8_t length) {
  if (length == 0 || length > protocol::kMaxSendLength) return 0;
  if (!Announce()) return 0;
  PurgeReceived();

  uint8_t frame[256];
  frame[0] = length;
  std::memcpy(frame + 1, data, length);
  uint8_t sum = length;
  for (int i = 1; i <= length; ++i) sum = static_cast<uint8_t>(sum + frame[i]);
  frame[length + 1] = static_cast<uint8_t>(-sum);
  WriteBytes(frame, length + 2);

  return AwaitReply(protocol::kAck, protocol::kNak) == protocol::kAck ? protocol::kAck : 0;
}

int32_t ReceiveBlock(uint8_t* buffer) {
  if (!JournalRequested) return 0;
  if (AwaitReply(protocol::kSoh, protocol::kNak) != protocol::kSoh) return 0;
  PurgeReceived();
  WriteByte(protocol::kAck);

  const int16_t length = ReadOneByte();
  if (length < 1 || length > protocol::kMaxReceiveLength) return 0;
  uint8_t sum = static_cast<uint8_t>(length);
  // The data bytes, then the check byte as received.
  if (!ReceiveBytes(buffer, length + 1, sum)) return 0;
  if (sum != 0) return 0;
  WriteByte(protocol::kAck);
  return length;
}

}  // namespace vardlink
