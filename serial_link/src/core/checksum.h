// SPDX-License-Identifier: MIT
// The XOR check byte of a DLE-framed message.
#pragma once

#include <cstdint>

namespace vardlink {

// The opening pair (DLE STX) is never counted, nor read.
inline constexpr int32_t kChecksumPayloadStart = 2;

// CalcChecksum; `frame` holds `length` bytes (none read when length <= 2).
uint8_t FrameChecksum(const uint8_t* frame, int32_t length);

}  // namespace vardlink
