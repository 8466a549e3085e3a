// SPDX-License-Identifier: MIT
// The digit line's seven-segment characters.
#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>

#include <cstdint>
#include <vector>

namespace vdisplay {

// Segments a..g as bits 0..6; characters without a form are blank.
uint8_t SegmentsFor(uint8_t ch);

struct DigitCell {
  uint8_t segments = 0;
  bool point = false;
};

// The last `count` characters of text, right-aligned; a '.' lights the point
// of the character before it.
std::vector<DigitCell> DigitCells(const std::vector<uint8_t>& text, size_t count);

void DrawDigit(QPainter& painter, const QRectF& box, DigitCell cell, const QColor& on,
               const QColor& off);

}  // namespace vdisplay
