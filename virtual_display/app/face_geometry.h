// SPDX-License-Identifier: MIT
// Where the parts of the display face go, in the face's own units.
#pragma once

#include <QRectF>
#include <QSizeF>

#include "display_state.h"

namespace vdisplay {

struct FaceGeometry {
  QSizeF size;         // the whole face
  QRectF panel;        // the lit panel: text area and symbol area
  QRectF text_area;    // the character grid
  QRectF symbol_area;  // empty without a symbol on a full LCD
  QRectF digit_area;   // the seven-segment line and its lamps
  qreal cell_width = 0;
  qreal row_height = 0;
  qreal dot_pitch = 0;  // distance between two dots of a character
};

FaceGeometry FaceGeometryFor(const DisplayState& state);

}  // namespace vdisplay
