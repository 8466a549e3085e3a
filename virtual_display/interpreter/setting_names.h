// SPDX-License-Identifier: MIT
// Names of the values that the display's setting commands select.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vdisplay {

// Command set selector '0'..'5' (02 43 n).
std::optional<std::string> CommandSetName(uint8_t selector);

// Display rate code '0'..'7' (02 42 n), in bits per second.
std::optional<int> DisplayBaudRate(uint8_t code);

// Colour selector '1'..'7', 'A'..'C' (02 34 p/q k).
std::optional<std::string> ColourName(uint8_t selector);

// Digit-line lamp '0'..'4' (ESC s n); '0' puts every lamp out.
std::optional<std::string> LampName(uint8_t selector);

// Sizes are sent as decimal digits in hex form: 0x24 is 24.
std::optional<int> DecimalFromHexDigits(uint8_t value);

// "0x1A".
std::string HexByte(uint8_t value);

}  // namespace vdisplay
