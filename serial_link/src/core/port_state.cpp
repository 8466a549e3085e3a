// SPDX-License-Identifier: MIT
#include "port_state.h"

namespace vardlink {

std::atomic<Handle> ComHandle = kInvalidHandle;
uint8_t RS485Mode = 0;
bool JournalRequested = false;

void ResetStateForTesting() {
  ComHandle = kInvalidHandle;
  RS485Mode = 0;
  JournalRequested = false;
}

}  // namespace vardlink
