// SPDX-License-Identifier: MIT
// GetFlowBill: request the journal once, then take one record block per call.
#include "journal.h"

#include <cstring>

#include "block_exchange.h"
#include "messages.h"
#include "port_state.h"
#include "protocol.h"

namespace vardlink {
namespace {

constexpr uint8_t kRequest[] = {protocol::kJournalMarker, 0x00, 0x00};
constexpr uint8_t kTypeMask = 0x1F;
constexpr uint8_t kVariableType = 7;
constexpr uint8_t kEntryCountMask = 0x0F;
constexpr int kEntrySize = 6;

constexpr int32_t kNotRecord = -1;
constexpr int32_t kBadType = -2;
constexpr int32_t kBadLength = -1;
constexpr int32_t kNoBlock = -3;

int32_t EndTransfer(int32_t result) {
  JournalRequested = false;
  return result;
}

int32_t Refuse(const char* gb2312_text, int32_t result) {
  ShowFixedError(gb2312_text);
  return EndTransfer(result);
}

// n is the block length, block[0] the 'F', block[1] the type byte.
bool LengthFits(uint8_t type, int32_t n, const uint8_t* block) {
  if (type == kVariableType && n == (block[2] & kEntryCountMask) * kEntrySize + 3) return true;
  return n == protocol::JournalRecordLength[type - 1] + 1;
}

}  // namespace

int32_t NextJournalRecord(uint8_t* record) {
  if (!JournalRequested) {
    if (SendBlock(kRequest, sizeof kRequest) == 0) return -1;
    JournalRequested = true;
  }

  // Zeroed so that no test below looks at bytes left from an earlier call.
  uint8_t block[256] = {};
  const int32_t n = ReceiveBlock(block);
  if (n <= 0) return EndTransfer(kNoBlock);
  if (block[0] == 0x00 && block[1] == 0x00) return EndTransfer(0);
  if (block[0] != protocol::kJournalMarker) return Refuse(gb2312::kNotJournalRecord, kNotRecord);
  const uint8_t type = block[1] & kTypeMask;
  if (type == 0 || type > protocol::kJournalTypeCount)
    return Refuse(gb2312::kRecordTypeError, kBadType);
  if (!LengthFits(type, n, block)) return Refuse(gb2312::kRecordLengthError, kBadLength);

  std::memcpy(record, block + 1, n - 1);
  return n - 1;
}

}  // namespace vardlink
