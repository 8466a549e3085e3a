// SPDX-License-Identifier: MIT
#include <vector>

#include "command_effects.h"
#include "setting_names.h"

namespace vdisplay {
namespace {

// Applies messages, symbol content and digit line commands to the display state, and words the
// result for the monitor. ContentOf strips the framing from a command and CellsOf prepares its
// text for the screen. Content that was cut off before its end byte is still described, but leaves
// the state as it was.
struct MessageKind {
  char letter;
  const char* name;
  bool upper;
  bool running;
};

constexpr MessageKind kMessages[] = {
    {'A', "Upper line message", true, false},
    {'B', "Lower line message", false, false},
    {'C', "Lower line running message", false, true},
    {'D', "Upper line running message", true, true},
};

Bytes ContentOf(Bytes command, bool terminated) {
  // Only a terminated command includes its end byte. ESC Q A H I CR has 6 bytes, so end is 5 and
  // the content is the 2 bytes from index 3. The command must be at least that framing long, or
  // the unsigned subtraction wraps.
  size_t end = command.size() - (terminated ? 1 : 0);
  return command.subspan(kFramedContentStart, end - kFramedContentStart);
}

std::vector<Cell> CellsOf(const DisplayState& state, Bytes text) {
  std::vector<Cell> cells;
  // The page is stored with the byte, so a later change of code page does not alter text already
  // shown.
  for (uint8_t b : text) cells.push_back({b, static_cast<uint8_t>(state.settings.code_page)});
  return cells;
}

}  // namespace

Description ApplyMessage(DisplayState& state, Bytes command, bool terminated) {
  // Starts at the first entry so that the pointer is valid even without a match; the parser lets
  // only A to D through.
  const MessageKind* kind = &kMessages[0];
  for (const MessageKind& k : kMessages)
    if (k.letter == command[2]) kind = &k;
  Bytes text = ContentOf(command, terminated);
  std::string detail = std::string("ESC Q ") + kind->letter + " " + Quoted(state, text);
  if (!terminated) return {kind->name, detail + " cut off before CR, not shown", true};

  // With two rows the lower line is row 1; with a single row both lines are row 0.
  int row = kind->upper ? 0 : state.screen.Rows() - 1;
  if (kind->running)
    state.screen.RunMessage(row, CellsOf(state, text));
  else
    state.screen.SetRow(row, CellsOf(state, text));
  // The digit line shows what the upper line message carries.
  if (kind->letter == 'A') state.digits.text.assign(text.begin(), text.end());
  return {kind->name, detail + " CR", true};
}

Description ApplySymbol(DisplayState& state, Op op, Bytes command, bool terminated) {
  bool qr = op == Op::kQrCode;
  const char* name = qr ? "QR code" : "Bar code";
  Bytes data = ContentOf(command, terminated);
  std::string detail = Quoted(state, data);
  if (!terminated) return {name, detail + " cut off before ETX, not shown", true};
  if (data.empty()) {
    // Terminated but empty content takes the symbol away, setting its kind back to kNone.
    state.symbol = {};
    return {name, "empty, symbol removed", true};
  }
  state.symbol = {qr ? SymbolKind::kQrCode : SymbolKind::kBarCode, {data.begin(), data.end()}};
  return {name, detail + " ETX", true};
}

Description ApplyDigitCommand(DisplayState& state, Op op, uint8_t value) {
  DigitLine& digits = state.digits;
  switch (op) {
    case Op::kDigitLamp: {
      std::optional<std::string> lamp = LampName(value);
      // An invalid value returns here and the lamp keeps its setting.
      if (!lamp) return {"Digit line lamp", "invalid value " + HexByte(value) + ", ignored", true};
      // The value is an ASCII digit: 0x33 minus 0x30 selects lamp 3.
      digits.lamp = value - '0';
      return {"Digit line lamp", *lamp, true};
    }
    case Op::kDigitBlank:
      // Clears the text and also puts the lamp out.
      digits = {};
      return {"Blank digit line", "selector " + HexByte(value), true};
    // ApplyCommand sends kWelcome here. The text is replaced, the lamp stays.
    default: {
      static const std::string kWelcome = "HELLO";
      digits.text.assign(kWelcome.begin(), kWelcome.end());
      return {"Welcome message", "selector " + HexByte(value) + ", digit line shows HELLO", true};
    }
  }
}

}  // namespace vdisplay
