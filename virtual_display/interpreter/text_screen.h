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
std::vector<Cell> asciiCells(const std::string& text);

enum class WriteMode : uint8_t { Overwrite, VerticalScroll, HorizontalScroll };

// A message that runs from right to left through one row.
struct RunningMessage {
  int row = 0;
  std::vector<Cell> text;
  size_t offset = 0;
};

class TextScreen {
 public:
  TextScreen(int rows, int columns);

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  const Cell& at(int row, int column) const { return cells_[index(row, column)]; }
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  WriteMode mode() const { return mode_; }
  bool clockShown() const { return clockShown_; }
  const std::vector<RunningMessage>& runningMessages() const { return running_; }

  // New size: the screen is cleared. Sizes below 1 are taken as 1.
  void resize(int rows, int columns);
  void setMode(WriteMode mode) { mode_ = mode; }

  // Writes at the cursor and moves it right as the mode says.
  void put(Cell cell);

  void cursorLeft();
  void cursorRight();
  void cursorUp();
  void cursorDown();
  void cursorHome() { moveTo(0, 0); }
  void cursorLeftMost() { cursorColumn_ = 0; }
  void cursorBottom() { moveTo(rows_ - 1, columns_ - 1); }
  void moveTo(int row, int column);

  void clear();
  void clearLine();

  // Replaces one row with text, cut or padded to the row's width.
  void setRow(int row, const std::vector<Cell>& text);
  // Shows text running through a row until the row is written again.
  void runMessage(int row, std::vector<Cell> text);
  // Shows the clock's text at the right end of the bottom row.
  void showClock(const std::string& hoursMinutes);

  // Advances running messages by one position; refreshes the clock.
  void tick(const std::string& hoursMinutes);

 private:
  size_t index(int row, int column) const { return static_cast<size_t>(row) * columns_ + column; }
  void writeRow(int row, const std::vector<Cell>& text, size_t offset);
  void writeClock(const std::string& hoursMinutes);
  void touchRow(int row);
  void touchAll();
  void blankRow(int row);
  void scrollUp();
  void scrollDown();
  void shiftRowLeft(int row);

  int rows_;
  int columns_;
  std::vector<Cell> cells_;
  int cursorRow_ = 0;
  int cursorColumn_ = 0;
  WriteMode mode_ = WriteMode::Overwrite;
  std::vector<RunningMessage> running_;
  bool clockShown_ = false;
};

}  // namespace vdisplay
