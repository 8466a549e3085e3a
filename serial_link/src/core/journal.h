// SPDX-License-Identifier: MIT
// Journal records of a cash register, fetched one per GetFlowBill call.
#pragma once

#include <cstdint>

namespace vardlink {

// GetFlowBill; `record` is never null.
int32_t NextJournalRecord(uint8_t* record);

}  // namespace vardlink
