// SPDX-License-Identifier: MIT
#include "text_screen.h"

#include <algorithm>

namespace vdisplay {

// Keeps the character grid as one row-by-row array and moves the cursor through it as the write
// mode demands. Text enters through Put at the cursor or through whole-row writes; Tick later
// redraws running messages and the clock over the same cells. Every path that writes or moves rows
// from outside Tick must therefore first call TouchRow or TouchAll, or the next tick would paint
// old content over the new.
std::vector<Cell> AsciiCells(const std::string& text) {
  std::vector<Cell> cells;
  for (char c : text) cells.push_back({static_cast<uint8_t>(c), 0});
  return cells;
}

TextScreen::TextScreen(int rows, int columns) : rows_(1), columns_(1) {
  Resize(rows, columns);
}

void TextScreen::Resize(int rows, int columns) {
  rows_ = std::max(rows, 1);
  columns_ = std::max(columns, 1);
  // The cells are sized before the cursor is moved, and the new limits are set before either, as
  // MoveTo clamps against them. The write mode survives.
  cells_.assign(static_cast<size_t>(rows_) * columns_, Cell{});
  running_.clear();
  clock_shown_ = false;
  MoveTo(0, 0);
}

void TextScreen::Put(Cell cell) {
  TouchRow(cursor_row_);
  cells_[Index(cursor_row_, cursor_column_)] = cell;
  CursorRight();
}

void TextScreen::CursorRight() {
  if (cursor_column_ < columns_ - 1) {
    ++cursor_column_;
    return;
  }
  switch (mode_) {
    case WriteMode::kOverwrite:
      if (cursor_row_ < rows_ - 1)
        MoveTo(cursor_row_ + 1, 0);
      else
        MoveTo(0, 0);
      break;
    case WriteMode::kVerticalScroll:
      if (cursor_row_ < rows_ - 1) {
        MoveTo(cursor_row_ + 1, 0);
      } else {
        ScrollUp();
        MoveTo(rows_ - 1, 0);
      }
      break;
    // The cursor stays in the last column while the row slides left, so the next character lands
    // in the blank that opened there.
    case WriteMode::kHorizontalScroll:
      ShiftRowLeft(cursor_row_);
      break;
  }
}

void TextScreen::CursorLeft() {
  if (cursor_column_ > 0) {
    --cursor_column_;
    return;
  }
  // In horizontal mode the cursor never leaves its row. At the top left, overwrite mode wraps to
  // the bottom right and vertical mode stays put.
  if (mode_ == WriteMode::kHorizontalScroll) return;
  if (cursor_row_ > 0)
    MoveTo(cursor_row_ - 1, columns_ - 1);
  else if (mode_ == WriteMode::kOverwrite)
    MoveTo(rows_ - 1, columns_ - 1);
}

void TextScreen::CursorUp() {
  if (cursor_row_ > 0) {
    --cursor_row_;
    return;
  }
  if (mode_ == WriteMode::kOverwrite)
    cursor_row_ = rows_ - 1;
  else if (mode_ == WriteMode::kVerticalScroll)
    ScrollDown();
}

void TextScreen::CursorDown() {
  if (cursor_row_ < rows_ - 1) {
    ++cursor_row_;
    return;
  }
  if (mode_ == WriteMode::kOverwrite)
    cursor_row_ = 0;
  else if (mode_ == WriteMode::kVerticalScroll)
    ScrollUp();
}

void TextScreen::MoveTo(int row, int column) {
  cursor_row_ = std::clamp(row, 0, rows_ - 1);
  cursor_column_ = std::clamp(column, 0, columns_ - 1);
}

void TextScreen::Clear() {
  TouchAll();
  std::fill(cells_.begin(), cells_.end(), Cell{});
  MoveTo(0, 0);
}

void TextScreen::ClearLine() {
  TouchRow(cursor_row_);
  BlankRow(cursor_row_);
  cursor_column_ = 0;
}

void TextScreen::SetRow(int row, const std::vector<Cell>& text) {
  TouchRow(row);
  WriteRow(row, text, 0);
}

void TextScreen::RunMessage(int row, std::vector<Cell> text) {
  // Drops an earlier message in this row, so a row has at most one; two would overwrite each other
  // on each tick.
  TouchRow(row);
  RunningMessage message{row, std::move(text), 0};
  WriteRow(row, message.text, 0);
  running_.push_back(std::move(message));
}

void TextScreen::ShowClock(const std::string& hours_minutes) {
  // Must come before the flag is set, since touching the bottom row clears it. It also ends a
  // message running there.
  TouchRow(rows_ - 1);
  clock_shown_ = true;
  WriteClock(hours_minutes);
}

void TextScreen::Tick(const std::string& hours_minutes) {
  for (RunningMessage& message : running_) {
    // The message, then a row of blanks, round and round.
    size_t period = message.text.size() + columns_;
    // With "abc" on 20 columns the period is 23: offset 1 shows "bc", offset 4 brings the "a" in
    // at the right edge, and after 23 ticks the row looks as at the start.
    message.offset = (message.offset + 1) % period;
    WriteRow(message.row, message.text, message.offset);
  }
  if (clock_shown_) WriteClock(hours_minutes);
}

void TextScreen::WriteRow(int row, const std::vector<Cell>& text, size_t offset) {
  size_t period = text.size() + columns_;
  for (int c = 0; c < columns_; ++c) {
    size_t i = (offset + c) % period;
    cells_[Index(row, c)] = i < text.size() ? text[i] : Cell{};
  }
}

void TextScreen::WriteClock(const std::string& hours_minutes) {
  std::vector<Cell> text = AsciiCells(hours_minutes);
  // Five characters on 20 columns start at column 15. On a narrower grid than the text the start
  // is 0 and the end of the text is cut off.
  int start = std::max(0, columns_ - static_cast<int>(text.size()));
  for (int c = start; c < columns_; ++c) cells_[Index(rows_ - 1, c)] = text[c - start];
}

void TextScreen::TouchRow(int row) {
  // Only the redrawing stops; the cells keep what they last showed.
  std::erase_if(running_, [row](const RunningMessage& m) { return m.row == row; });
  if (row == rows_ - 1) clock_shown_ = false;
}

void TextScreen::TouchAll() {
  running_.clear();
  clock_shown_ = false;
}

void TextScreen::BlankRow(int row) {
  std::fill_n(cells_.begin() + Index(row, 0), columns_, Cell{});
}

void TextScreen::ScrollUp() {
  // Messages and clock are tied to row numbers, so they end when the content moves to other rows.
  TouchAll();
  std::copy(cells_.begin() + columns_, cells_.end(), cells_.begin());
  BlankRow(rows_ - 1);
}

void TextScreen::ScrollDown() {
  TouchAll();
  // Source and target overlap and the rows move to higher positions, so the copy must run from the
  // end; a forward copy would repeat the top row.
  std::copy_backward(cells_.begin(), cells_.end() - columns_, cells_.end());
  BlankRow(0);
}

void TextScreen::ShiftRowLeft(int row) {
  auto begin = cells_.begin() + Index(row, 0);
  std::copy(begin + 1, begin + columns_, begin);
  cells_[Index(row, columns_ - 1)] = Cell{};
}

}  // namespace vdisplay
