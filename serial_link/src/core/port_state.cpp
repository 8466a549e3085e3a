// SPDX-License-Identifier: MIT
#include "port_state.h"

#include "port_core.h"

namespace vardlink {

// Defines the shared port state at its load values; the reset drops an open port before restoring
// them.
std::atomic<Handle> ComHandle = kInvalidHandle;
uint8_t RS485Mode = 0;
bool JournalRequested = false;

void ResetStateForTesting() {
  DropPortForTesting();
  ComHandle = kInvalidHandle;
  RS485Mode = 0;
  JournalRequested = false;
}

}  // namespace vardlink
