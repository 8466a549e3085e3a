// SPDX-License-Identifier: MIT
#include "seven_segment.h"

#include <QPolygonF>

#include <array>
#include <utility>

namespace vdisplay {

// Turns text into seven-segment cells and paints them. DigitCells() looks up each character with
// SegmentsFor(), which treats lower case as upper case, and DrawDigit() tests the resulting bits
// from bit 0 up against its array of polygons. The order of that array and the bits in the tables
// must therefore change together.
uint8_t SegmentsFor(uint8_t ch) {
  static constexpr std::array<uint8_t, 10> kDigits{0x3F, 0x06, 0x5B, 0x4F, 0x66,
                                                   0x6D, 0x7D, 0x07, 0x7F, 0x6F};
  static constexpr std::array<std::pair<uint8_t, uint8_t>, 14> kLetters{{
      {'A', 0x77},
      {'B', 0x7C},
      {'C', 0x39},
      {'D', 0x5E},
      {'E', 0x79},
      {'F', 0x71},
      {'H', 0x76},
      {'L', 0x38},
      {'O', 0x3F},
      {'P', 0x73},
      {'U', 0x3E},
      {'-', 0x40},
      {'_', 0x08},
      {'=', 0x48},
  }};
  if (ch >= '0' && ch <= '9') return kDigits[ch - '0'];
  uint8_t upper = (ch >= 'a' && ch <= 'z') ? static_cast<uint8_t>(ch - 'a' + 'A') : ch;
  for (const auto& [key, segments] : kLetters)
    if (key == upper) return segments;
  return 0;
}

// Points are merged before the cells are counted, so they take no place of their own: "12.50" with
// a count of 6 gives four cells behind two blanks.
std::vector<DigitCell> DigitCells(const std::vector<uint8_t>& text, size_t count) {
  std::vector<DigitCell> cells;
  for (uint8_t ch : text) {
    // A '.' at the start, or after a cell whose point is already lit, gets a blank cell of its
    // own: "1..2" makes three cells.
    if (ch == '.' && !cells.empty() && !cells.back().point)
      cells.back().point = true;
    else
      cells.push_back({ch == '.' ? uint8_t{0} : SegmentsFor(ch), ch == '.'});
  }
  // Drops cells from the left; it also keeps count - cells.size() below from wrapping around.
  if (cells.size() > count) cells.erase(cells.begin(), cells.end() - count);
  cells.insert(cells.begin(), count - cells.size(), DigitCell{});
  return cells;
}

void DrawDigit(QPainter& painter, const QRectF& box, DigitCell cell, const QColor& on,
               const QColor& off) {
  // The rest of the width holds the point: in a box 100 wide, w is 72 and t is 11.52, so the point
  // ends at 97.28.
  const qreal w = box.width() * 0.72;
  const qreal h = box.height();
  const qreal t = w * 0.16;  // segment thickness
  const qreal x = box.left() + box.width() * 0.08;
  const qreal y = box.top();
  auto horizontal = [&](qreal top) {
    return QPolygonF({{x + t, top},
                      {x + w - t, top},
                      {x + w - t / 2, top + t / 2},
                      {x + w - t, top + t},
                      {x + t, top + t},
                      {x + t / 2, top + t / 2}});
  };
  // A vertical is h / 2 - t / 2 long, so one starting at y + t / 2 ends at y + h / 2, the middle
  // line of segment g.
  auto vertical = [&](qreal left, qreal top) {
    return QPolygonF({{left + t / 2, top},
                      {left + t, top + t / 2},
                      {left + t, top + h / 2 - t},
                      {left + t / 2, top + h / 2 - t / 2},
                      {left, top + h / 2 - t},
                      {left, top + t / 2}});
  };
  const std::array<QPolygonF, 7> segments{
      horizontal(y),                           // a
      vertical(x + w - t, y + t / 2),          // b
      vertical(x + w - t, y + h / 2 - t / 2),  // c
      horizontal(y + h - t),                   // d
      vertical(x, y + h / 2 - t / 2),          // e
      vertical(x, y + t / 2),                  // f
      horizontal(y + h / 2 - t / 2),           // g
  };
  painter.setPen(Qt::NoPen);
  for (int i = 0; i < 7; ++i) {
    // Unlit segments are painted as well, in the off colour.
    painter.setBrush((cell.segments >> i) & 1 ? on : off);
    painter.drawPolygon(segments[i]);
  }
  painter.setBrush(cell.point ? on : off);
  painter.drawEllipse(QPointF(x + w + t, y + h - t / 2), t / 2, t / 2);
}

}  // namespace vdisplay
