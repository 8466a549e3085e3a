// SPDX-License-Identifier: MIT
// QR codes and Code 128 bar codes, drawn with libzint.
#pragma once

#include <QImage>
#include <QString>

#include "display_state.h"

namespace vdisplay {

struct SymbolImage {
  QImage image;   // black modules on white, one pixel per module, no quiet zone
  QString error;  // why nothing could be drawn
};

SymbolImage RenderSymbol(const Symbol& symbol);

}  // namespace vdisplay
