// SPDX-License-Identifier: MIT
// Selecting and releasing a cash-register station on an RS-485 bus.
#pragma once

#include <cstdint>

namespace vardlink {

// STX, "CaLlEcR", station address (the last one called; 0 at load).
inline constexpr int kCallFrameSize = 9;
extern uint8_t CallEcrFrame[kCallFrameSize];

}  // namespace vardlink
