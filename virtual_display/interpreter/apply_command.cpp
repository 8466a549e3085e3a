// SPDX-License-Identifier: MIT
#include "command_effects.h"

#include "code_pages.h"

namespace vdisplay {

// Routes a parsed command to the function that applies it and returns the name and detail for the
// monitor. Screen commands are recognised first, by having a name; the others are chosen by op.
std::string Quoted(const DisplayState& state, Bytes text) {
  return "\"" + DecodeForReading(text.data(), text.size(), state.settings.code_page) + "\"";
}

Description ApplyCommand(DisplayState& state, const Parsed& parsed, Bytes command, TimePoint now) {
  if (const char* name = ScreenCommandName(parsed.op)) {
    ApplyScreenCommand(state, parsed.op, now);
    return {name, "", true};
  }
  switch (parsed.op) {
    case Op::kCursorOnOff:
      return ApplyCursorOnOff(state, command[2]);
    case Op::kMessage:
      return ApplyMessage(state, command, parsed.terminated);
    case Op::kQrCode:
    case Op::kBarCode:
      return ApplySymbol(state, parsed.op, command, parsed.terminated);
    case Op::kDigitLamp:
    case Op::kDigitBlank:
    case Op::kWelcome:
      return ApplyDigitCommand(state, parsed.op, command[2]);
    case Op::kUnknown:
      return {"Unknown", "", false};
    default:
      // The parameter is the last byte whatever the length: index 2 in 02 06 n, index 3 in 02 34
      // 60 n.
      return ApplySetting(state, parsed.op, command.back());
  }
}

}  // namespace vdisplay
