// SPDX-License-Identifier: MIT
#include "dot_font.h"

#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>

namespace vdisplay {
namespace {

// Makes the 5 x 9 dot pattern of a character. The constructor loads the first usable bitmap font;
// PatternFor answers from the cache and calls Render on a miss. Render copies the glyph into a 6 x
// 10 cell that FromCell reads, or falls back to Sampled. The cache is filled from a const method
// without a lock, so one object must not be used by several threads at once.
constexpr int kCellWidth = 6;
constexpr int kCellHeight = 10;
constexpr int kFirstRow = 1;  // the cell's top row is always blank

const char* const kFontFiles[] = {
    "/usr/share/fonts/X11/misc/6x10.pcf.gz",
    "/usr/share/fonts/X11/misc/6x10.pcf",
};

// Takes columns 0 to 4 and rows 1 to 9 of the cell; the sixth column is left out. Column 0 sets
// 0x10, column 4 sets 0x01.
DotFont::Pattern FromCell(const QImage& cell) {
  DotFont::Pattern p{};
  for (int r = 0; r < DotFont::kRows; ++r)
    for (int c = 0; c < DotFont::kColumns; ++c)
      if (qGray(cell.pixel(c, r + kFirstRow)) > 127) p[r] |= static_cast<uint8_t>(0x10 >> c);
  return p;
}

// Glyph bitmaps come as alpha maps or as grey images, depending on the font.
int Coverage(const QImage& map, int x, int y) {
  QRgb pixel = map.pixel(x, y);
  return map.format() == QImage::Format_Alpha8 ? qAlpha(pixel) : qGray(pixel);
}

QImage BlackCell() {
  QImage cell(kCellWidth, kCellHeight, QImage::Format_RGB32);
  cell.fill(Qt::black);
  return cell;
}

// Without the bitmap font: the character drawn large from a system font, and
// each dot lit where its block is mostly ink.
DotFont::Pattern Sampled(char32_t ch) {
  constexpr int kBlock = 10;
  constexpr int kBaseRow = 7;  // rows above the base line
  QImage big(DotFont::kColumns * kBlock, DotFont::kRows * kBlock, QImage::Format_Grayscale8);
  big.fill(0);
  QFont font("DejaVu Sans Mono");
  // 7 * 10 * 100 / 73 = 95 pixels, at which capitals 0.73 of the font size high come to about 70,
  // or seven blocks.
  font.setPixelSize(kBaseRow * kBlock * 100 / 73);  // capitals fill the seven rows
  QFontMetricsF metrics(font);
  QString text = QString::fromUcs4(&ch, 1);
  // At least 1, because the width is divided by it below.
  qreal advance = std::max<qreal>(1, metrics.horizontalAdvance(text));
  QPainter painter(&big);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setFont(font);
  painter.setPen(Qt::white);
  // Stretches only sideways, so that the character's advance fills the 50 pixels whether it is
  // narrow or wide.
  painter.scale(big.width() / advance, 1);
  painter.drawText(QPointF(0, kBaseRow * kBlock), text);
  painter.end();
  DotFont::Pattern p{};
  for (int r = 0; r < DotFont::kRows; ++r)
    for (int c = 0; c < DotFont::kColumns; ++c) {
      int ink = 0;
      for (int y = 0; y < kBlock; ++y)
        for (int x = 0; x < kBlock; ++x) ink += big.constScanLine(r * kBlock + y)[c * kBlock + x];
      // The limit is 255 * 100 * 2 / 5 = 10200, so a dot lights when its block is more than 40%
      // covered.
      if (ink > 255 * kBlock * kBlock * 2 / 5) p[r] |= static_cast<uint8_t>(0x10 >> c);
    }
  return p;
}

}  // namespace

DotFont::DotFont() {
  for (const char* path : kFontFiles) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) continue;
    raw_.loadFromData(file.readAll(), kCellHeight, QFont::PreferNoHinting);
    // A file that opens but does not load leads on to the next one. If none loads, raw_ stays
    // invalid and Render samples each character.
    if (raw_.isValid()) break;
  }
}

// The reference points into the cache, and a later call may insert and move entries, so use it
// before asking for another character.
const DotFont::Pattern& DotFont::PatternFor(char32_t ch) const {
  auto it = cache_.find(ch);
  if (it == cache_.end()) it = cache_.insert(ch, Render(ch));
  return *it;
}

DotFont::Pattern DotFont::Render(char32_t ch) const {
  if (!raw_.isValid() || !raw_.supportsCharacter(ch)) return Sampled(ch);
  quint32 glyph = raw_.glyphIndexesForString(QString::fromUcs4(&ch, 1)).value(0);
  QImage map = raw_.alphaMapForGlyph(glyph, QRawFont::PixelAntialiasing);
  QRectF box = raw_.boundingRect(glyph);
  int left = qRound(box.x());
  // box.y() is negative above the base line: with an ascent of 8 and a y of -7 the glyph starts in
  // row 1.
  int top = qRound(raw_.ascent() + box.y());
  QImage cell = BlackCell();
  for (int y = 0; y < map.height(); ++y)
    for (int x = 0; x < map.width(); ++x)
      if (cell.valid(left + x, top + y) && Coverage(map, x, y) > 127)
        cell.setPixel(left + x, top + y, qRgb(255, 255, 255));
  return FromCell(cell);
}

}  // namespace vdisplay
