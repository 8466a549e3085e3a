// SPDX-License-Identifier: MIT
// The character grid of the display with its cursor, write modes, scrolling
// messages and clock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vdisplay {

// A character position holds the byte written and the code page it was
// written under.
struct Cell {
  uint8_t code = ' ';
  uint8_t page = 0;
  bool operator==(const Cell&) const = default;
};

// Plain ASCII text as cells.
std::vector<Cell> AsciiCells(const std::string& text);

enum class WriteMode : uint8_t { kOverwrite, kVerticalScroll, kHorizontalScroll };

// A message that runs from right to left through one row.
struct RunningMessage {
  int row = 0;
  std::vector<Cell> text;
  size_t offset = 0;
};

class TextScreen {
 public:
  TextScreen(int rows, int columns);

  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  const Cell& At(int row, int column) const { return cells_[Index(row, column)]; }
  int CursorRow() const { return cursor_row_; }
  int CursorColumn() const { return cursor_column_; }
  WriteMode Mode() const { return mode_; }
  bool ClockShown() const { return clock_shown_; }
  const std::vector<RunningMessage>& RunningMessages() const { return running_; }

  // New size: the screen is cleared. Sizes below 1 are taken as 1.
  void Resize(int rows, int columns);
  void SetMode(WriteMode mode) { mode_ = mode; }

  // Writes at the cursor and moves it right as the mode says.
  void Put(Cell cell);

  void CursorLeft();
  void CursorRight();
  void CursorUp();
  void CursorDown();
  void CursorHome() { MoveTo(0, 0); }
  void CursorLeftMost() { cursor_column_ = 0; }
  void CursorBottom() { MoveTo(rows_ - 1, columns_ - 1); }
  void MoveTo(int row, int column);

  void Clear();
  void ClearLine();

  // Replaces one row with text, cut or padded to the row's width.
  void SetRow(int row, const std::vector<Cell>& text);
  // Shows text running through a row until the row is written again.
  void RunMessage(int row, std::vector<Cell> text);
  // Shows the clock's text at the right end of the bottom row.
  void ShowClock(const std::string& hours_minutes);

  // Advances running messages by one position; refreshes the clock.
  void Tick(const std::string& hours_minutes);

 private:
  size_t Index(int row, int column) const { return static_cast<size_t>(row) * columns_ + column; }
  void WriteRow(int row, const std::vector<Cell>& text, size_t offset);
  void WriteClock(const std::string& hours_minutes);
  void TouchRow(int row);
  void TouchAll();
  void BlankRow(int row);
  void ScrollUp();
  void ScrollDown();
  void ShiftRowLeft(int row);

  int rows_;
  int columns_;
  std::vector<Cell> cells_;
  int cursor_row_ = 0;
  int cursor_column_ = 0;
  WriteMode mode_ = WriteMode::kOverwrite;
  std::vector<RunningMessage> running_;
  bool clock_shown_ = false;
};

}  // namespace vdisplay
