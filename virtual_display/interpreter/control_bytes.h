// SPDX-License-Identifier: MIT
// Byte values of the display's command language.
#pragma once

#include <cstdint>

namespace vdisplay::bytes {

inline constexpr uint8_t kStx = 0x02;
inline constexpr uint8_t kEtx = 0x03;
inline constexpr uint8_t kBackspace = 0x08;
inline constexpr uint8_t kTab = 0x09;
inline constexpr uint8_t kLineFeed = 0x0A;
inline constexpr uint8_t kVerticalTab = 0x0B;
inline constexpr uint8_t kFormFeed = 0x0C;
inline constexpr uint8_t kCarriageReturn = 0x0D;
inline constexpr uint8_t kCancel = 0x18;
inline constexpr uint8_t kEscape = 0x1B;
inline constexpr uint8_t kUnitSeparator = 0x1F;

// Bytes from here up are characters to show.
inline constexpr uint8_t kFirstPrintable = 0x20;
inline constexpr uint8_t kFirstHigh = 0x80;

inline constexpr bool IsPrintable(uint8_t b) {
  return b >= kFirstPrintable;
}

}  // namespace vdisplay::bytes
