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
Description ApplyCommand(DisplayState& state, const Parsed& parsed, Bytes command, TimePoint now);

// Commands on the character grid and the cursor; null when op is not one.
const char* ScreenCommandName(Op op);
void ApplyScreenCommand(DisplayState& state, Op op, TimePoint now);
Description ApplyCursorOnOff(DisplayState& state, uint8_t selector);
void Restart(DisplayState& state);

// Commands that change a setting.
Description ApplySetting(DisplayState& state, Op op, uint8_t value);

// Framed commands: messages and symbol content.
Description ApplyMessage(DisplayState& state, Bytes command, bool terminated);
Description ApplySymbol(DisplayState& state, Op op, Bytes command, bool terminated);

// The digit line.
Description ApplyDigitCommand(DisplayState& state, Op op, uint8_t value);

// Bytes as text in the current code page, quoted.
std::string Quoted(const DisplayState& state, Bytes text);

}  // namespace vdisplay
