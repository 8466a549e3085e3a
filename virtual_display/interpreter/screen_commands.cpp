// SPDX-License-Identifier: MIT
#include <array>
#include <utility>

#include "code_pages.h"
#include "command_effects.h"
#include "monitor_entry.h"
#include "setting_names.h"

namespace vdisplay {
namespace {

constexpr std::array<std::pair<Op, const char*>, 16> kNames{{
    {Op::CursorLeft, "Cursor left"},
    {Op::CursorRight, "Cursor right"},
    {Op::CursorDown, "Cursor down"},
    {Op::CursorUp, "Cursor up"},
    {Op::CursorHome, "Cursor home"},
    {Op::CursorLeftMost, "Cursor to left end (CR)"},
    {Op::CursorBottom, "Cursor to bottom right"},
    {Op::ClearDisplay, "Clear display"},
    {Op::ClearLine, "Clear line"},
    {Op::OverwriteMode, "Overwrite mode"},
    {Op::VerticalScrollMode, "Vertical scroll mode"},
    {Op::HorizontalScrollMode, "Horizontal scroll mode"},
    {Op::SelfTest, "Self test"},
    {Op::ShowTime, "Show time"},
    {Op::Initialize, "Initialize"},
    {Op::Restart, "Restart"},
}};

// Two lines that name the settings, then the character set from 0x20 up.
void showTestScreen(DisplayState& state) {
  TextScreen& screen = state.screen;
  const DisplaySettings& s = state.settings;
  screen.clear();
  std::string size = std::to_string(screen.columns()) + "x" + std::to_string(screen.rows());
  screen.setRow(0, asciiCells("SELF TEST " + size));
  if (screen.rows() < 2) return;
  screen.setRow(1, asciiCells(s.commandSet + " " + std::to_string(s.baudRate) + " " +
                              codePageName(s.codePage)));
  int code = 0x20;
  for (int row = 2; row < screen.rows(); ++row) {
    std::vector<Cell> text;
    for (int c = 0; c < screen.columns(); ++c) {
      text.push_back({static_cast<uint8_t>(code), static_cast<uint8_t>(s.codePage)});
      code = code == 0xFF ? 0x20 : code + 1;
    }
    screen.setRow(row, text);
  }
  screen.cursorHome();
}

}  // namespace

const char* screenCommandName(Op op) {
  for (const auto& [key, name] : kNames)
    if (key == op) return name;
  return nullptr;
}

void restart(DisplayState& state) {
  state.screen.clear();
  state.screen.setMode(WriteMode::Overwrite);
  state.cursorVisible = false;
  state.symbol = {};
  state.digits = {};
}

void applyScreenCommand(DisplayState& state, Op op, TimePoint now) {
  TextScreen& screen = state.screen;
  switch (op) {
    case Op::CursorLeft:
      return screen.cursorLeft();
    case Op::CursorRight:
      return screen.cursorRight();
    case Op::CursorDown:
      return screen.cursorDown();
    case Op::CursorUp:
      return screen.cursorUp();
    case Op::CursorHome:
      return screen.cursorHome();
    case Op::CursorLeftMost:
      return screen.cursorLeftMost();
    case Op::CursorBottom:
      return screen.cursorBottom();
    case Op::ClearDisplay:
      state.symbol = {};
      return screen.clear();
    case Op::ClearLine:
      return screen.clearLine();
    case Op::OverwriteMode:
      return screen.setMode(WriteMode::Overwrite);
    case Op::VerticalScrollMode:
      return screen.setMode(WriteMode::VerticalScroll);
    case Op::HorizontalScrollMode:
      return screen.setMode(WriteMode::HorizontalScroll);
    case Op::SelfTest:
      return showTestScreen(state);
    case Op::ShowTime:
      return screen.showClock(hoursMinutes(now));
    case Op::Initialize:
    case Op::Restart:
      return restart(state);
    default:
      return;
  }
}

Description applyCursorOnOff(DisplayState& state, uint8_t selector) {
  if (selector == '1' || selector == 1) {
    state.cursorVisible = true;
    return {"Cursor on", "", true};
  }
  if (selector == '0' || selector == 0) {
    state.cursorVisible = false;
    return {"Cursor off", "", true};
  }
  return {"Cursor on/off", "invalid selector " + hexByte(selector) + ", ignored", true};
}

}  // namespace vdisplay
