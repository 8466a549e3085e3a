// SPDX-License-Identifier: MIT
// What each command does to the display, and how the monitor names it.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

#include "command_parser.h"
#include "display_state.h"

namespace vdisplay {

struct Description {
  std::string name;
  std::string detail;
  bool recognised = true;
};

using Bytes = std::span<const uint8_t>;
using TimePoint = std::chrono::system_clock::time_point;

// Applies one complete command (as parsed) to the state.
Description applyCommand(DisplayState& state, const Parsed& parsed, Bytes command, TimePoint now);

// Commands on the character grid and the cursor; null when op is not one.
const char* screenCommandName(Op op);
void applyScreenCommand(DisplayState& state, Op op, TimePoint now);
Description applyCursorOnOff(DisplayState& state, uint8_t selector);
void restart(DisplayState& state);

// Commands that change a setting.
Description applySetting(DisplayState& state, Op op, uint8_t value);

// Framed commands: messages and symbol content.
Description applyMessage(DisplayState& state, Bytes command, bool terminated);
Description applySymbol(DisplayState& state, Op op, Bytes command, bool terminated);

// The digit line.
Description applyDigitCommand(DisplayState& state, Op op, uint8_t value);

// Bytes as text in the current code page, quoted.
std::string quoted(const DisplayState& state, Bytes text);

}  // namespace vdisplay
