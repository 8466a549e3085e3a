// SPDX-License-Identifier: MIT
#include <optional>

#include "code_pages.h"
#include "command_effects.h"
#include "setting_names.h"

namespace vdisplay {
namespace {

// Applies the commands that change one setting from one value byte. ApplySetting picks a helper by
// operation; the helper checks the byte, stores the result and returns the text for the monitor. A
// rejected value is described but changes nothing, and its description still ends in true; only an
// operation outside the switch gets false. Rows and columns are the exception to plain storing, as
// they resize the text screen.
constexpr int kMaxRows = 16;
constexpr int kMaxColumns = 80;
constexpr int kMinFontHeight = 8;

Description Invalid(const char* name, uint8_t value) {
  return {name, "invalid value " + HexByte(value) + ", ignored", true};
}

Description CommandSet(DisplaySettings& s, uint8_t selector) {
  std::optional<std::string> name = CommandSetName(selector);
  if (!name) return Invalid("Command set", selector);
  s.command_set = *name;
  return {"Command set", *name, true};
}

Description DisplayBaud(DisplaySettings& s, uint8_t code) {
  std::optional<int> rate = DisplayBaudRate(code);
  // The old rate stays in force when the code is not in the table.
  if (!rate) return {"Display baud rate", "unknown rate code " + HexByte(code), true};
  s.baud_rate = *rate;
  return {"Display baud rate", std::to_string(*rate), true};
}

Description CodePage(DisplaySettings& s, uint8_t page) {
  // Each page number is accepted, even one without a table; the description then says how its high
  // bytes are shown.
  s.code_page = page;
  std::string detail = CodePageName(page);
  if (!CodePageHasTable(page)) detail += " (bytes from 0x80 shown as hex)";
  return {"Code page", detail, true};
}

Description FontHeight(DisplaySettings& s, const char* name, uint8_t value) {
  std::optional<int> height = DecimalFromHexDigits(value);
  // The byte is read as two decimal digits, so 0x48 means 48 and 99 is the largest height. 0x1A
  // has no decimal reading and 0x05 is below the minimum; both are refused before anything is
  // stored.
  if (!height || *height < kMinFontHeight) return Invalid(name, value);
  s.font_height = *height;
  return {name, std::to_string(*height), true};
}

Description LcdArea(DisplaySettings& s, uint8_t value) {
  if (value > 1) return Invalid("LCD area", value);
  s.full_lcd = value == 1;
  return {"LCD area", s.full_lcd ? "full LCD" : "half LCD", true};
}

// Rows or columns; a new size clears the screen.
Description GridSize(DisplayState& state, bool rows, uint8_t value) {
  const char* name = rows ? "Rows" : "Columns";
  std::optional<int> count = DecimalFromHexDigits(value);
  // The limits apply to the decimal reading: 0x16 gives 16 rows and passes, 0x17 gives 17 and is
  // refused, as is 0x81 for columns.
  if (!count || *count < 1 || *count > (rows ? kMaxRows : kMaxColumns)) return Invalid(name, value);
  TextScreen& screen = state.screen;
  int new_rows = rows ? *count : screen.Rows();
  int new_columns = rows ? screen.Columns() : *count;
  // Resize wipes the screen, so it runs only on a real change. Sending the current size again
  // keeps the text.
  if (new_rows != screen.Rows() || new_columns != screen.Columns())
    screen.Resize(new_rows, new_columns);
  return {name, std::to_string(*count), true};
}

Description Colour(uint8_t& target, const char* name, uint8_t selector) {
  std::optional<std::string> colour_text = ColourName(selector);
  if (!colour_text) return Invalid(name, selector);
  // The selector byte itself is stored, not the colour's name; the name serves only the
  // description.
  target = selector;
  return {name, *colour_text, true};
}

}  // namespace

Description ApplySetting(DisplayState& state, Op op, uint8_t value) {
  DisplaySettings& s = state.settings;
  switch (op) {
    case Op::kCommandSet:
      return CommandSet(s, value);
    case Op::kDisplayBaud:
      return DisplayBaud(s, value);
    case Op::kCharacterSet:
      // Any value is stored here without a check.
      s.character_set = value;
      return {"International character set", HexByte(value), true};
    case Op::kCodePage:
      return CodePage(s, value);
    case Op::kFontHeight:
      return FontHeight(s, "Font height", value);
    case Op::kLayoutHeight:
      // Both height commands write the same setting, so the later one wins; only the name in the
      // description differs.
      return FontHeight(s, "Layout font height", value);
    case Op::kLcdArea:
      return LcdArea(s, value);
    case Op::kRows:
      return GridSize(state, true, value);
    case Op::kColumns:
      return GridSize(state, false, value);
    case Op::kFontColour:
      return Colour(s.foreground, "Font colour", value);
    case Op::kBackgroundColour:
      return Colour(s.background, "Background colour", value);
    default:
      return {"Unknown", "", false};
  }
}

}  // namespace vdisplay
