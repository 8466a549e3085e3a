// SPDX-License-Identifier: MIT
// Where the parts of the display face go, in the face's own units.
#pragma once

#include <QRectF>
#include <QSizeF>

#include "display_state.h"

namespace vdisplay {

struct FaceGeometry {
  QSizeF size;        // the whole face
  QRectF panel;       // the lit panel: text area and symbol area
  QRectF textArea;    // the character grid
  QRectF symbolArea;  // empty without a symbol on a full LCD
  QRectF digitArea;   // the seven-segment line and its lamps
  qreal cellWidth = 0;
  qreal rowHeight = 0;
  qreal dotPitch = 0;  // distance between two dots of a character
};

FaceGeometry faceGeometry(const DisplayState& state);

}  // namespace vdisplay
