// SPDX-License-Identifier: MIT
#include "display_face.h"

#include <QPainter>

#include <algorithm>

#include "code_pages.h"
#include "face_colours.h"
#include "seven_segment.h"

namespace vdisplay {
namespace {

// Paints the display state: dot characters, digit line with lamps, and symbol. The widget reads
// the state through a reference and keeps just the cursor phase, the font and the last rendered
// symbol itself, so Refresh has to follow a change of state. Refresh brings the symbol image up to
// date and schedules a repaint. paintEvent then sets one transform from the geometry's units to
// the widget, and the helpers draw in those units, except PaintSymbol, which returns to device
// pixels.
constexpr qreal kDotRadius = 0.40;   // of the pitch
// More than half the pitch, so the halos of neighbouring lit dots run into each other, while the
// cores at 0.40 keep a gap of 0.2 pitch.
constexpr qreal kGlowRadius = 0.80;  // of the pitch
constexpr int kUnlitAlpha = 20;
constexpr int kGlowAlpha = 60;
constexpr uint8_t kCursorBar = 0x1F;  // the cursor: all five dots of a row
constexpr size_t kDigitCount = 8;

const char* const kLampNames[] = {"PRICE", "TOTAL", "COLLECT", "CHANGE"};

QColor WithAlpha(QColor colour, int alpha) {
  colour.setAlpha(alpha);
  return colour;
}

}  // namespace

// The state is not copied and must outlive the widget. The closing Refresh picks up a symbol that
// the state already holds.
DisplayFace::DisplayFace(const DisplayState& state, QWidget* parent)
    : QWidget(parent), state_(state) {
  setMinimumSize(400, 160);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  Refresh();
}

// The face's size at scale 1. It depends on the state, which is why Refresh calls updateGeometry.
QSize DisplayFace::sizeHint() const {
  QSizeF size = FaceGeometryFor(state_).size;
  return QSize(qRound(size.width()), qRound(size.height()));
}

void DisplayFace::Refresh() {
  UpdateSymbol();
  updateGeometry();
  update();
}

// The phase is stored even while the cursor is hidden, so it is right once the cursor shows; a
// repaint is requested only when it would be seen.
void DisplayFace::SetCursorPhase(bool lit) {
  if (cursor_lit_ == lit) return;
  cursor_lit_ = lit;
  if (state_.cursor_visible) update();
}

// Rendering is skipped while kind and data are the same, since Refresh also runs for changes that
// leave the symbol alone. A failed rendering is kept too, with its error, until the symbol
// changes.
void DisplayFace::UpdateSymbol() {
  const Symbol& symbol = state_.symbol;
  if (symbol.kind == shown_symbol_.kind && symbol.data == shown_symbol_.data) return;
  shown_symbol_ = symbol;
  symbol_image_ = RenderSymbol(symbol);
}

void DisplayFace::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(24, 24, 26));
  FaceGeometry g = FaceGeometryFor(state_);
  // The smaller ratio makes the whole face fit. A 400 x 100 face in an 800 x 400 widget has ratios
  // 2 and 4, so it is drawn at 2 and moved down by (400 - 200) / 2 = 100 pixels. The shift comes
  // before the scaling because it is in widget pixels.
  qreal scale = std::min(width() / g.size.width(), height() / g.size.height());
  painter.translate((width() - g.size.width() * scale) / 2,
                    (height() - g.size.height() * scale) / 2);
  painter.scale(scale, scale);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor background = BackgroundColour(state_.settings.background);
  painter.setPen(Qt::NoPen);
  painter.setBrush(background);
  painter.drawRoundedRect(g.panel.adjusted(-8, -8, 8, 8), 6, 6);
  painter.drawRoundedRect(g.digit_area, 6, 6);
  PaintText(painter, g);
  PaintDigits(painter, g);
  PaintSymbol(painter, g);
}

void DisplayFace::PaintText(QPainter& painter, const FaceGeometry& g) const {
  for (int row = 0; row < state_.screen.Rows(); ++row)
    for (int column = 0; column < state_.screen.Columns(); ++column)
      PaintCell(painter, g, row, column);
}

void DisplayFace::PaintCell(QPainter& painter, const FaceGeometry& g, int row, int column) const {
  const Cell& cell = state_.screen.At(row, column);
  QRectF box(g.text_area.left() + column * g.cell_width, g.text_area.top() + row * g.row_height,
             g.cell_width, g.row_height);
  const qreal p = g.dot_pitch;
  // Centre of the top left dot. Five columns span four pitches, hence kColumns - 1; downwards
  // there are ten rows with the cursor's, spanning nine pitches, hence kRows without the - 1.
  QPointF origin(box.center().x() - (DotFont::kColumns - 1) * p / 2,
                 box.center().y() - DotFont::kRows * p / 2);
  bool cursor_here = state_.cursor_visible && cursor_lit_ && row == state_.screen.CursorRow() &&
                     column == state_.screen.CursorColumn();
  char32_t ch = GlyphFor(cell.code, cell.page);
  // Zero means no character: the cell gets its unlit dots and, if due, the cursor, and the hex
  // digits go on top.
  if (ch == 0) {
    PaintDots(painter, origin, p, DotFont::Pattern{}, cursor_here ? kCursorBar : 0);
    PaintHex(painter, box, cell.code);
    return;
  }
  PaintDots(painter, origin, p, font_.PatternFor(ch), cursor_here ? kCursorBar : 0);
}

// The character's dots, then one row under them for the cursor.
void DisplayFace::PaintDots(QPainter& painter, QPointF origin, qreal pitch,
                            const DotFont::Pattern& dots, uint8_t extra_row_bits) const {
  QColor on = DotColour(state_.settings.foreground);
  QColor off = WithAlpha(on, kUnlitAlpha);
  QColor glow = WithAlpha(on, kGlowAlpha);
  QColor core = on.lighter(130);
  painter.setPen(Qt::NoPen);
  // Runs one row past the pattern: row 9 takes extra_row_bits, as dots[9] would be outside the
  // array.
  for (int r = 0; r <= DotFont::kRows; ++r) {
    uint8_t bits = r < DotFont::kRows ? dots[r] : extra_row_bits;
    for (int c = 0; c < DotFont::kColumns; ++c) {
      QPointF centre(origin.x() + c * pitch, origin.y() + r * pitch);
      // Bit 4 is column 0, so 0x10 lights only the leftmost dot and 0x01 only the rightmost.
      bool lit = (bits >> (DotFont::kColumns - 1 - c)) & 1;
      if (!lit) {
        // The cursor's row has no unlit dots, so nothing shows there without a cursor.
        if (r < DotFont::kRows) {
          painter.setBrush(off);
          painter.drawEllipse(centre, pitch * kDotRadius, pitch * kDotRadius);
        }
        continue;
      }
      // The halo goes first; drawn later it would tint the core.
      painter.setBrush(glow);
      painter.drawEllipse(centre, pitch * kGlowRadius, pitch * kGlowRadius);
      painter.setBrush(core);
      painter.drawEllipse(centre, pitch * kDotRadius, pitch * kDotRadius);
    }
  }
}

// A byte the code page has no character for: its two hex digits, small.
void DisplayFace::PaintHex(QPainter& painter, const QRectF& box, uint8_t code) const {
  QColor on = DotColour(state_.settings.foreground);
  QFont font("DejaVu Sans Mono");
  // A 32 x 44 box gives min(20, 20) = 20 pixels; the floor of 6 keeps the size valid in tiny
  // boxes.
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
void DisplayFace::PaintSymbol(QPainter& painter, const FaceGeometry& g) const {
  if (g.symbol_area.isEmpty() || state_.symbol.kind == SymbolKind::kNone) return;
  // Must be mapped before resetTransform, while the painter still knows the face's scale and
  // offset.
  QRect area = painter.transform().mapRect(g.symbol_area.adjusted(12, 12, -12, -12)).toRect();
  // Saves the transform and the antialiasing, both changed below, for whatever is painted next.
  painter.save();
  painter.resetTransform();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.fillRect(area, Qt::white);
  const QImage& image = symbol_image_.image;
  if (image.isNull()) {
    painter.setPen(Qt::red);
    painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap,
                     "cannot draw: " + symbol_image_.error);
  } else {
    // Quiet zone: four modules around a QR code, ten beside a bar code.
    bool qr = state_.symbol.kind == SymbolKind::kQrCode;
    int quiet_x = qr ? 4 : 10;
    int quiet_y = qr ? 4 : 2;
    // Whole pixels per module, rounded down: a QR code 25 modules wide in a 200 pixel square gives
    // 200 / (25 + 8) = 6, so it is drawn 150 pixels wide. Never below 1, as 0 would give an empty
    // target.
    int module = std::max(1, std::min(area.width() / (image.width() + 2 * quiet_x),
                                      area.height() / (image.height() + 2 * quiet_y)));
    QSize size = image.size() * module;
    QRect target(area.center() - QPoint(size.width() / 2, size.height() / 2), size);
    painter.drawImage(target, image);
  }
  painter.restore();
}

void DisplayFace::PaintDigits(QPainter& painter, const FaceGeometry& g) const {
  QColor on = DotColour(state_.settings.foreground);
  QColor off = WithAlpha(on, kUnlitAlpha);
  QRectF area = g.digit_area.adjusted(16, 14, -16, -14);
  qreal digit_width = area.height() * 0.62;
  std::vector<DigitCell> cells = DigitCells(state_.digits.text, kDigitCount);
  for (size_t i = 0; i < cells.size(); ++i)
    DrawDigit(painter,
              QRectF(area.left() + i * digit_width, area.top(), digit_width, area.height()),
              cells[i], on, off);
  QFont font("DejaVu Sans");
  font.setPixelSize(static_cast<int>(area.height() * 0.28));
  font.setBold(true);
  painter.setFont(font);
  // Lamps start after all eight digit places, however many cells are drawn, so they do not move
  // with the text.
  qreal lamp_left = area.left() + kDigitCount * digit_width + 24;
  qreal lamp_width = (area.right() - lamp_left) / 4;
  for (int i = 0; i < 4; ++i) {
    // Lamps count from 1: 1 lights PRICE, 4 lights CHANGE, and 0 leaves all four dark.
    bool lit = state_.digits.lamp == i + 1;
    QRectF box(lamp_left + i * lamp_width, area.top(), lamp_width, area.height());
    painter.setPen(lit ? on : off);
    painter.drawText(box, Qt::AlignCenter, kLampNames[i]);
    painter.setPen(Qt::NoPen);
    painter.setBrush(lit ? on : off);
    painter.drawEllipse(QPointF(box.center().x(), box.bottom() - 4), 5, 5);
  }
}

}  // namespace vdisplay
