// SPDX-License-Identifier: MIT
#include "command_effects.h"

#include "code_pages.h"

namespace vdisplay {

std::string quoted(const DisplayState& state, Bytes text) {
  return "\"" + decodeForReading(text.data(), text.size(), state.settings.codePage) + "\"";
}

Description applyCommand(DisplayState& state, const Parsed& parsed, Bytes command, TimePoint now) {
  if (const char* name = screenCommandName(parsed.op)) {
    applyScreenCommand(state, parsed.op, now);
    return {name, "", true};
  }
  switch (parsed.op) {
    case Op::CursorOnOff:
      return applyCursorOnOff(state, command[2]);
    case Op::Message:
      return applyMessage(state, command, parsed.terminated);
    case Op::QrCode:
    case Op::BarCode:
      return applySymbol(state, parsed.op, command, parsed.terminated);
    case Op::DigitLamp:
    case Op::DigitBlank:
    case Op::Welcome:
      return applyDigitCommand(state, parsed.op, command[2]);
    case Op::Unknown:
      return {"Unknown", "", false};
    default:
      return applySetting(state, parsed.op, command.back());
  }
}

}  // namespace vdisplay
