// SPDX-License-Identifier: MIT
// Selecting and releasing a cash-register station on an RS-485 bus.
#pragma once

#include <cstdint>

#include "protocol.h"

namespace vardlink {

// STX, "CaLlEcR", station address (the last one called; 0 at load).
extern uint8_t CallEcrFrame[protocol::kCallFrameSize];

// RS485_CallECR and RS485_CloseECR.
int32_t CallStation(int32_t address);
int32_t ReleaseStation();

}  // namespace vardlink
