// SPDX-License-Identifier: MIT
#include <optional>

#include "code_pages.h"
#include "command_effects.h"
#include "setting_names.h"

namespace vdisplay {
namespace {

constexpr int kMaxRows = 16;
constexpr int kMaxColumns = 80;
constexpr int kMinFontHeight = 8;

Description invalid(const char* name, uint8_t value) {
  return {name, "invalid value " + hexByte(value) + ", ignored", true};
}

Description commandSet(DisplaySettings& s, uint8_t selector) {
  std::optional<std::string> name = commandSetName(selector);
  if (!name) return invalid("Command set", selector);
  s.commandSet = *name;
  return {"Command set", *name, true};
}

Description displayBaud(DisplaySettings& s, uint8_t code) {
  std::optional<int> rate = displayBaudRate(code);
  if (!rate) return {"Display baud rate", "unknown rate code " + hexByte(code), true};
  s.baudRate = *rate;
  return {"Display baud rate", std::to_string(*rate), true};
}

Description codePage(DisplaySettings& s, uint8_t page) {
  s.codePage = page;
  std::string detail = codePageName(page);
  if (!codePageHasTable(page)) detail += " (bytes from 0x80 shown as hex)";
  return {"Code page", detail, true};
}

Description fontHeight(DisplaySettings& s, const char* name, uint8_t value) {
  std::optional<int> height = decimalFromHexDigits(value);
  if (!height || *height < kMinFontHeight) return invalid(name, value);
  s.fontHeight = *height;
  return {name, std::to_string(*height), true};
}

Description lcdArea(DisplaySettings& s, uint8_t value) {
  if (value > 1) return invalid("LCD area", value);
  s.fullLcd = value == 1;
  return {"LCD area", s.fullLcd ? "full LCD" : "half LCD", true};
}

// Rows or columns; a new size clears the screen.
Description gridSize(DisplayState& state, bool rows, uint8_t value) {
  const char* name = rows ? "Rows" : "Columns";
  std::optional<int> count = decimalFromHexDigits(value);
  if (!count || *count < 1 || *count > (rows ? kMaxRows : kMaxColumns)) return invalid(name, value);
  TextScreen& screen = state.screen;
  int newRows = rows ? *count : screen.rows();
  int newColumns = rows ? screen.columns() : *count;
  if (newRows != screen.rows() || newColumns != screen.columns())
    screen.resize(newRows, newColumns);
  return {name, std::to_string(*count), true};
}

Description colour(uint8_t& target, const char* name, uint8_t selector) {
  std::optional<std::string> colourText = colourName(selector);
  if (!colourText) return invalid(name, selector);
  target = selector;
  return {name, *colourText, true};
}

}  // namespace

Description applySetting(DisplayState& state, Op op, uint8_t value) {
  DisplaySettings& s = state.settings;
  switch (op) {
    case Op::CommandSet:
      return commandSet(s, value);
    case Op::DisplayBaud:
      return displayBaud(s, value);
    case Op::CharacterSet:
      s.characterSet = value;
      return {"International character set", hexByte(value), true};
    case Op::CodePage:
      return codePage(s, value);
    case Op::FontHeight:
      return fontHeight(s, "Font height", value);
    case Op::LayoutHeight:
      return fontHeight(s, "Layout font height", value);
    case Op::LcdArea:
      return lcdArea(s, value);
    case Op::Rows:
      return gridSize(state, true, value);
    case Op::Columns:
      return gridSize(state, false, value);
    case Op::FontColour:
      return colour(s.foreground, "Font colour", value);
    case Op::BackgroundColour:
      return colour(s.background, "Background colour", value);
    default:
      return {"Unknown", "", false};
  }
}

}  // namespace vdisplay
