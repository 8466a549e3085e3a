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
  void refresh();
  void setCursorPhase(bool lit);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void paintText(QPainter& painter, const FaceGeometry& g) const;
  void paintCell(QPainter& painter, const FaceGeometry& g, int row, int column) const;
  void paintDots(QPainter& painter, QPointF origin, qreal pitch, const DotFont::Pattern& dots,
                 uint8_t extraRowBits) const;
  void paintHex(QPainter& painter, const QRectF& box, uint8_t code) const;
  void paintSymbol(QPainter& painter, const FaceGeometry& g) const;
  void paintDigits(QPainter& painter, const FaceGeometry& g) const;
  void updateSymbol();

  const DisplayState& state_;
  DotFont font_;
  bool cursorLit_ = true;
  Symbol shownSymbol_;
  SymbolImage symbolImage_;
};

}  // namespace vdisplay
