// SPDX-License-Identifier: MIT
#include "display_face.h"

#include <QPainter>

#include <algorithm>

#include "code_pages.h"
#include "face_colours.h"
#include "seven_segment.h"

namespace vdisplay {
namespace {

constexpr qreal kDotRadius = 0.40;   // of the pitch
constexpr qreal kGlowRadius = 0.80;  // of the pitch
constexpr int kUnlitAlpha = 20;
constexpr int kGlowAlpha = 60;
constexpr uint8_t kCursorBar = 0x1F;  // the cursor: all five dots of a row
constexpr size_t kDigitCount = 8;

const char* const kLampNames[] = {"PRICE", "TOTAL", "COLLECT", "CHANGE"};

QColor withAlpha(QColor colour, int alpha) {
  colour.setAlpha(alpha);
  return colour;
}

}  // namespace

DisplayFace::DisplayFace(const DisplayState& state, QWidget* parent)
    : QWidget(parent), state_(state) {
  setMinimumSize(400, 160);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  refresh();
}

QSize DisplayFace::sizeHint() const {
  QSizeF size = faceGeometry(state_).size;
  return QSize(qRound(size.width()), qRound(size.height()));
}

void DisplayFace::refresh() {
  updateSymbol();
  updateGeometry();
  update();
}

void DisplayFace::setCursorPhase(bool lit) {
  if (cursorLit_ == lit) return;
  cursorLit_ = lit;
  if (state_.cursor_visible) update();
}

void DisplayFace::updateSymbol() {
  const Symbol& symbol = state_.symbol;
  if (symbol.kind == shownSymbol_.kind && symbol.data == shownSymbol_.data) return;
  shownSymbol_ = symbol;
  symbolImage_ = renderSymbol(symbol);
}

void DisplayFace::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(24, 24, 26));
  FaceGeometry g = faceGeometry(state_);
  qreal scale = std::min(width() / g.size.width(), height() / g.size.height());
  painter.translate((width() - g.size.width() * scale) / 2,
                    (height() - g.size.height() * scale) / 2);
  painter.scale(scale, scale);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor background = backgroundColour(state_.settings.background);
  painter.setPen(Qt::NoPen);
  painter.setBrush(background);
  painter.drawRoundedRect(g.panel.adjusted(-8, -8, 8, 8), 6, 6);
  painter.drawRoundedRect(g.digitArea, 6, 6);
  paintText(painter, g);
  paintDigits(painter, g);
  paintSymbol(painter, g);
}

void DisplayFace::paintText(QPainter& painter, const FaceGeometry& g) const {
  for (int row = 0; row < state_.screen.Rows(); ++row)
    for (int column = 0; column < state_.screen.Columns(); ++column)
      paintCell(painter, g, row, column);
}

void DisplayFace::paintCell(QPainter& painter, const FaceGeometry& g, int row, int column) const {
  const Cell& cell = state_.screen.At(row, column);
  QRectF box(g.textArea.left() + column * g.cellWidth, g.textArea.top() + row * g.rowHeight,
             g.cellWidth, g.rowHeight);
  const qreal p = g.dotPitch;
  QPointF origin(box.center().x() - (DotFont::kColumns - 1) * p / 2,
                 box.center().y() - DotFont::kRows * p / 2);
  bool cursorHere = state_.cursor_visible && cursorLit_ && row == state_.screen.CursorRow() &&
                    column == state_.screen.CursorColumn();
  char32_t ch = GlyphFor(cell.code, cell.page);
  if (ch == 0) {
    paintDots(painter, origin, p, DotFont::Pattern{}, cursorHere ? kCursorBar : 0);
    paintHex(painter, box, cell.code);
    return;
  }
  paintDots(painter, origin, p, font_.pattern(ch), cursorHere ? kCursorBar : 0);
}

// The character's dots, then one row under them for the cursor.
void DisplayFace::paintDots(QPainter& painter, QPointF origin, qreal pitch,
                            const DotFont::Pattern& dots, uint8_t extraRowBits) const {
  QColor on = dotColour(state_.settings.foreground);
  QColor off = withAlpha(on, kUnlitAlpha);
  QColor glow = withAlpha(on, kGlowAlpha);
  QColor core = on.lighter(130);
  painter.setPen(Qt::NoPen);
  for (int r = 0; r <= DotFont::kRows; ++r) {
    uint8_t bits = r < DotFont::kRows ? dots[r] : extraRowBits;
    for (int c = 0; c < DotFont::kColumns; ++c) {
      QPointF centre(origin.x() + c * pitch, origin.y() + r * pitch);
      bool lit = (bits >> (DotFont::kColumns - 1 - c)) & 1;
      if (!lit) {
        if (r < DotFont::kRows) {
          painter.setBrush(off);
          painter.drawEllipse(centre, pitch * kDotRadius, pitch * kDotRadius);
        }
        continue;
      }
      painter.setBrush(glow);
      painter.drawEllipse(centre, pitch * kGlowRadius, pitch * kGlowRadius);
      painter.setBrush(core);
      painter.drawEllipse(centre, pitch * kDotRadius, pitch * kDotRadius);
    }
  }
}

// A byte the code page has no character for: its two hex digits, small.
void DisplayFace::paintHex(QPainter& painter, const QRectF& box, uint8_t code) const {
  QColor on = dotColour(state_.settings.foreground);
  QFont font("DejaVu Sans Mono");
  font.setPixelSize(std::max(6, static_cast<int>(std::min(box.width() / 1.6, box.height() / 2.2))));
  painter.setFont(font);
  painter.setPen(on);
  painter.setBrush(Qt::NoBrush);
  QRectF inner =
      box.adjusted(box.width() * 0.1, box.height() * 0.2, -box.width() * 0.1, -box.height() * 0.2);
  painter.drawRect(inner);
  painter.drawText(inner, Qt::AlignCenter, QString("%1").arg(code, 2, 16, QChar('0')).toUpper());
}

// Drawn in device pixels so that every module is a whole number of pixels.
void DisplayFace::paintSymbol(QPainter& painter, const FaceGeometry& g) const {
  if (g.symbolArea.isEmpty() || state_.symbol.kind == SymbolKind::kNone) return;
  QRect area = painter.transform().mapRect(g.symbolArea.adjusted(12, 12, -12, -12)).toRect();
  painter.save();
  painter.resetTransform();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.fillRect(area, Qt::white);
  const QImage& image = symbolImage_.image;
  if (image.isNull()) {
    painter.setPen(Qt::red);
    painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap,
                     "cannot draw: " + symbolImage_.error);
  } else {
    // Quiet zone: four modules around a QR code, ten beside a bar code.
    bool qr = state_.symbol.kind == SymbolKind::kQrCode;
    int quietX = qr ? 4 : 10;
    int quietY = qr ? 4 : 2;
    int module = std::max(1, std::min(area.width() / (image.width() + 2 * quietX),
                                      area.height() / (image.height() + 2 * quietY)));
    QSize size = image.size() * module;
    QRect target(area.center() - QPoint(size.width() / 2, size.height() / 2), size);
    painter.drawImage(target, image);
  }
  painter.restore();
}

void DisplayFace::paintDigits(QPainter& painter, const FaceGeometry& g) const {
  QColor on = dotColour(state_.settings.foreground);
  QColor off = withAlpha(on, kUnlitAlpha);
  QRectF area = g.digitArea.adjusted(16, 14, -16, -14);
  qreal digitWidth = area.height() * 0.62;
  std::vector<DigitCell> cells = digitCells(state_.digits.text, kDigitCount);
  for (size_t i = 0; i < cells.size(); ++i)
    drawDigit(painter, QRectF(area.left() + i * digitWidth, area.top(), digitWidth, area.height()),
              cells[i], on, off);
  QFont font("DejaVu Sans");
  font.setPixelSize(static_cast<int>(area.height() * 0.28));
  font.setBold(true);
  painter.setFont(font);
  qreal lampLeft = area.left() + kDigitCount * digitWidth + 24;
  qreal lampWidth = (area.right() - lampLeft) / 4;
  for (int i = 0; i < 4; ++i) {
    bool lit = state_.digits.lamp == i + 1;
    QRectF box(lampLeft + i * lampWidth, area.top(), lampWidth, area.height());
    painter.setPen(lit ? on : off);
    painter.drawText(box, Qt::AlignCenter, kLampNames[i]);
    painter.setPen(Qt::NoPen);
    painter.setBrush(lit ? on : off);
    painter.drawEllipse(QPointF(box.center().x(), box.bottom() - 4), 5, 5);
  }
}

}  // namespace vdisplay
