// SPDX-License-Identifier: MIT
#include "text_screen.h"

#include <algorithm>

namespace vdisplay {

std::vector<Cell> asciiCells(const std::string& text) {
  std::vector<Cell> cells;
  for (char c : text) cells.push_back({static_cast<uint8_t>(c), 0});
  return cells;
}

TextScreen::TextScreen(int rows, int columns) : rows_(1), columns_(1) {
  resize(rows, columns);
}

void TextScreen::resize(int rows, int columns) {
  rows_ = std::max(rows, 1);
  columns_ = std::max(columns, 1);
  cells_.assign(static_cast<size_t>(rows_) * columns_, Cell{});
  running_.clear();
  clockShown_ = false;
  moveTo(0, 0);
}

void TextScreen::put(Cell cell) {
  touchRow(cursorRow_);
  cells_[index(cursorRow_, cursorColumn_)] = cell;
  cursorRight();
}

void TextScreen::cursorRight() {
  if (cursorColumn_ < columns_ - 1) {
    ++cursorColumn_;
    return;
  }
  switch (mode_) {
    case WriteMode::Overwrite:
      if (cursorRow_ < rows_ - 1)
        moveTo(cursorRow_ + 1, 0);
      else
        moveTo(0, 0);
      break;
    case WriteMode::VerticalScroll:
      if (cursorRow_ < rows_ - 1) {
        moveTo(cursorRow_ + 1, 0);
      } else {
        scrollUp();
        moveTo(rows_ - 1, 0);
      }
      break;
    case WriteMode::HorizontalScroll:
      shiftRowLeft(cursorRow_);
      break;
  }
}

void TextScreen::cursorLeft() {
  if (cursorColumn_ > 0) {
    --cursorColumn_;
    return;
  }
  if (mode_ == WriteMode::HorizontalScroll) return;
  if (cursorRow_ > 0)
    moveTo(cursorRow_ - 1, columns_ - 1);
  else if (mode_ == WriteMode::Overwrite)
    moveTo(rows_ - 1, columns_ - 1);
}

void TextScreen::cursorUp() {
  if (cursorRow_ > 0) {
    --cursorRow_;
    return;
  }
  if (mode_ == WriteMode::Overwrite)
    cursorRow_ = rows_ - 1;
  else if (mode_ == WriteMode::VerticalScroll)
    scrollDown();
}

void TextScreen::cursorDown() {
  if (cursorRow_ < rows_ - 1) {
    ++cursorRow_;
    return;
  }
  if (mode_ == WriteMode::Overwrite)
    cursorRow_ = 0;
  else if (mode_ == WriteMode::VerticalScroll)
    scrollUp();
}

void TextScreen::moveTo(int row, int column) {
  cursorRow_ = std::clamp(row, 0, rows_ - 1);
  cursorColumn_ = std::clamp(column, 0, columns_ - 1);
}

void TextScreen::clear() {
  touchAll();
  std::fill(cells_.begin(), cells_.end(), Cell{});
  moveTo(0, 0);
}

void TextScreen::clearLine() {
  touchRow(cursorRow_);
  blankRow(cursorRow_);
  cursorColumn_ = 0;
}

void TextScreen::setRow(int row, const std::vector<Cell>& text) {
  touchRow(row);
  writeRow(row, text, 0);
}

void TextScreen::runMessage(int row, std::vector<Cell> text) {
  touchRow(row);
  RunningMessage message{row, std::move(text), 0};
  writeRow(row, message.text, 0);
  running_.push_back(std::move(message));
}

void TextScreen::showClock(const std::string& hoursMinutes) {
  touchRow(rows_ - 1);
  clockShown_ = true;
  writeClock(hoursMinutes);
}

void TextScreen::tick(const std::string& hoursMinutes) {
  for (RunningMessage& message : running_) {
    // The message, then a row of blanks, round and round.
    size_t period = message.text.size() + columns_;
    message.offset = (message.offset + 1) % period;
    writeRow(message.row, message.text, message.offset);
  }
  if (clockShown_) writeClock(hoursMinutes);
}

void TextScreen::writeRow(int row, const std::vector<Cell>& text, size_t offset) {
  size_t period = text.size() + columns_;
  for (int c = 0; c < columns_; ++c) {
    size_t i = (offset + c) % period;
    cells_[index(row, c)] = i < text.size() ? text[i] : Cell{};
  }
}

void TextScreen::writeClock(const std::string& hoursMinutes) {
  std::vector<Cell> text = asciiCells(hoursMinutes);
  int start = std::max(0, columns_ - static_cast<int>(text.size()));
  for (int c = start; c < columns_; ++c) cells_[index(rows_ - 1, c)] = text[c - start];
}

void TextScreen::touchRow(int row) {
  std::erase_if(running_, [row](const RunningMessage& m) { return m.row == row; });
  if (row == rows_ - 1) clockShown_ = false;
}

void TextScreen::touchAll() {
  running_.clear();
  clockShown_ = false;
}

void TextScreen::blankRow(int row) {
  std::fill_n(cells_.begin() + index(row, 0), columns_, Cell{});
}

void TextScreen::scrollUp() {
  touchAll();
  std::copy(cells_.begin() + columns_, cells_.end(), cells_.begin());
  blankRow(rows_ - 1);
}

void TextScreen::scrollDown() {
  touchAll();
  std::copy_backward(cells_.begin(), cells_.end() - columns_, cells_.end());
  blankRow(0);
}

void TextScreen::shiftRowLeft(int row) {
  auto begin = cells_.begin() + index(row, 0);
  std::copy(begin + 1, begin + columns_, begin);
  cells_[index(row, columns_ - 1)] = Cell{};
}

}  // namespace vdisplay
