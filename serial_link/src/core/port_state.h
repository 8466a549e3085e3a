// SPDX-License-Identifier: MIT
// The library's process-wide state, shared by the port core, the block
// exchange, the journal fetch and the station call.
#pragma once

#include <atomic>
#include <cstdint>

#include "backend.h"

namespace vardlink {

// Handle of the open port; kInvalidHandle when none is open. Atomic because a
// purge or close may come from another thread than a waiting read.
extern std::atomic<Handle> ComHandle;
// 1 when the last OpenCom232 asked for RS-485 mode.
extern uint8_t RS485Mode;
// Set while a cash register has acknowledged a journal request.
extern bool JournalRequested;

// Back to the values at load time; an open port is destroyed. For tests.
void ResetStateForTesting();

}  // namespace vardlink
