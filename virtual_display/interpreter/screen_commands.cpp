// SPDX-License-Identifier: MIT
#include <array>
#include <utility>

#include "code_pages.h"
#include "command_effects.h"
#include "monitor_entry.h"
#include "setting_names.h"

namespace vdisplay {
namespace {

// Carries out the commands that act on the screen as a whole and gives each its name for the
// monitor. The names sit in a table and the effects in a switch over the same operations, so a new
// operation needs an entry in both. Most effects are a single call on the text screen; restart,
// clear and self test also touch or read other parts of the display state. The array length must
// match the rows: a missing row would leave an entry with a null name.
constexpr std::array<std::pair<Op, const char*>, 16> kNames{{
    {Op::kCursorLeft, "Cursor left"},
    {Op::kCursorRight, "Cursor right"},
    {Op::kCursorDown, "Cursor down"},
    {Op::kCursorUp, "Cursor up"},
    {Op::kCursorHome, "Cursor home"},
    {Op::kCursorLeftMost, "Cursor to left end (CR)"},
    {Op::kCursorBottom, "Cursor to bottom right"},
    {Op::kClearDisplay, "Clear display"},
    {Op::kClearLine, "Clear line"},
    {Op::kOverwriteMode, "Overwrite mode"},
    {Op::kVerticalScrollMode, "Vertical scroll mode"},
    {Op::kHorizontalScrollMode, "Horizontal scroll mode"},
    {Op::kSelfTest, "Self test"},
    {Op::kShowTime, "Show time"},
    {Op::kInitialize, "Initialize"},
    {Op::kRestart, "Restart"},
}};

// Two lines that name the settings, then the character set from 0x20 up.
void ShowTestScreen(DisplayState& state) {
  TextScreen& screen = state.screen;
  const DisplaySettings& s = state.settings;
  screen.Clear();
  std::string size = std::to_string(screen.Columns()) + "x" + std::to_string(screen.Rows());
  screen.SetRow(0, AsciiCells("SELF TEST " + size));
  // The grid may have a single row, and SetRow does not check its row number, so writing row 1
  // would then land outside the cells.
  if (screen.Rows() < 2) return;
  screen.SetRow(1, AsciiCells(s.command_set + " " + std::to_string(s.baud_rate) + " " +
                              CodePageName(s.code_page)));
  // The code runs on from row to row and wraps from 0xFF back to 0x20. With 30 columns, row 2
  // shows 0x20 to 0x3D and row 3 goes on at 0x3E.
  int code = 0x20;
  for (int row = 2; row < screen.Rows(); ++row) {
    std::vector<Cell> text;
    for (int c = 0; c < screen.Columns(); ++c) {
      // Each cell carries the selected code page, so the upper half of the set appears as that
      // page shows it; the two title lines use page 0.
      text.push_back({static_cast<uint8_t>(code), static_cast<uint8_t>(s.code_page)});
      code = code == 0xFF ? 0x20 : code + 1;
    }
    screen.SetRow(row, text);
  }
  screen.CursorHome();
}

}  // namespace

const char* ScreenCommandName(Op op) {
  for (const auto& [key, name] : kNames)
    if (key == op) return name;
  // Null tells the caller that the operation is not a screen command.
  return nullptr;
}

// Puts the face back to its start but leaves the settings and the grid size alone. Clear also
// stops running messages and the clock.
void Restart(DisplayState& state) {
  state.screen.Clear();
  state.screen.SetMode(WriteMode::kOverwrite);
  state.cursor_visible = false;
  state.symbol = {};
  state.digits = {};
}

void ApplyScreenCommand(DisplayState& state, Op op, TimePoint now) {
  TextScreen& screen = state.screen;
  switch (op) {
    case Op::kCursorLeft:
      return screen.CursorLeft();
    case Op::kCursorRight:
      return screen.CursorRight();
    case Op::kCursorDown:
      return screen.CursorDown();
    case Op::kCursorUp:
      return screen.CursorUp();
    case Op::kCursorHome:
      return screen.CursorHome();
    case Op::kCursorLeftMost:
      return screen.CursorLeftMost();
    case Op::kCursorBottom:
      return screen.CursorBottom();
    case Op::kClearDisplay:
      // The symbol is kept outside the text screen, so clearing the screen alone would leave it
      // standing. Write mode, cursor visibility and digit line stay as they are.
      state.symbol = {};
      return screen.Clear();
    case Op::kClearLine:
      return screen.ClearLine();
    case Op::kOverwriteMode:
      return screen.SetMode(WriteMode::kOverwrite);
    case Op::kVerticalScrollMode:
      return screen.SetMode(WriteMode::kVerticalScroll);
    case Op::kHorizontalScrollMode:
      return screen.SetMode(WriteMode::kHorizontalScroll);
    case Op::kSelfTest:
      return ShowTestScreen(state);
    case Op::kShowTime:
      return screen.ShowClock(HoursMinutes(now));
    case Op::kInitialize:
    case Op::kRestart:
      return Restart(state);
    default:
      return;
  }
}

Description ApplyCursorOnOff(DisplayState& state, uint8_t selector) {
  // The selector is taken both as an ASCII digit and as the raw number: 0x31 and 0x01 both turn
  // the cursor on. Other values leave it unchanged.
  if (selector == '1' || selector == 1) {
    state.cursor_visible = true;
    return {"Cursor on", "", true};
  }
  if (selector == '0' || selector == 0) {
    state.cursor_visible = false;
    return {"Cursor off", "", true};
  }
  return {"Cursor on/off", "invalid selector " + HexByte(selector) + ", ignored", true};
}

}  // namespace vdisplay
