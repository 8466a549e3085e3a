// SPDX-License-Identifier: MIT
// The display face: glowing dot characters on a dark panel, the cursor, the
// QR code or bar code, and the digit line with its lamps.
#pragma once

#include <QImage>
#include <QWidget>

#include "display_state.h"
#include "dot_font.h"
#include "face_geometry.h"
#include "symbol_image.h"

namespace vdisplay {

class DisplayFace : public QWidget {
  Q_OBJECT

 public:
  explicit DisplayFace(const DisplayState& state, QWidget* parent = nullptr);

  // Call after the state changed.
  void Refresh();
  void SetCursorPhase(bool lit);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void PaintText(QPainter& painter, const FaceGeometry& g) const;
  void PaintCell(QPainter& painter, const FaceGeometry& g, int row, int column) const;
  void PaintDots(QPainter& painter, QPointF origin, qreal pitch, const DotFont::Pattern& dots,
                 uint8_t extra_row_bits) const;
  void PaintHex(QPainter& painter, const QRectF& box, uint8_t code) const;
  void PaintSymbol(QPainter& painter, const FaceGeometry& g) const;
  void PaintDigits(QPainter& painter, const FaceGeometry& g) const;
  void UpdateSymbol();

  const DisplayState& state_;
  DotFont font_;
  bool cursor_lit_ = true;
  Symbol shown_symbol_;
  SymbolImage symbol_image_;
};

}  // namespace vdisplay
