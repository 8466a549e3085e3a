// SPDX-License-Identifier: MIT
// ASCII control bytes of the cash-register exchanges.
#pragma once

#include <cstdint>

namespace vardlink::ctl {

inline constexpr uint8_t kSoh = 0x01;
inline constexpr uint8_t kStx = 0x02;
inline constexpr uint8_t kEtx = 0x03;
inline constexpr uint8_t kEot = 0x04;
inline constexpr uint8_t kAck = 0x06;
inline constexpr uint8_t kDle = 0x10;
inline constexpr uint8_t kNak = 0x15;

}  // namespace vardlink::ctl
