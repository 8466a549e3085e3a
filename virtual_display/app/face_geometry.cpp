// SPDX-License-Identifier: MIT
#include "face_geometry.h"

#include <algorithm>

#include "dot_font.h"

namespace vdisplay {
namespace {

constexpr qreal kLcdWidth = 800;  // a full LCD; a half LCD is half as wide
constexpr qreal kMargin = 24;
constexpr qreal kSymbolWidth = 400;
constexpr qreal kSymbolHeight = 300;
constexpr qreal kDigitHeight = 90;
constexpr qreal kGap = 16;
// Room around the dots of a character: one dot column, and below the dots
// one row for the cursor and half a row.
constexpr qreal kExtraColumns = 1.2;
constexpr qreal kExtraRows = 1.8;

}  // namespace

FaceGeometry faceGeometry(const DisplayState& state) {
  const DisplaySettings& s = state.settings;
  const bool hasSymbol = state.symbol.kind != SymbolKind::kNone;
  FaceGeometry g;
  qreal textWidth = s.full_lcd ? kLcdWidth : kLcdWidth / 2;
  qreal textHeight = state.screen.Rows() * s.font_height;
  qreal symbolWidth = (hasSymbol || !s.full_lcd) ? kSymbolWidth : 0;
  qreal panelHeight = std::max(textHeight, hasSymbol ? kSymbolHeight : 0);
  g.panel = QRectF(kMargin, kMargin, textWidth + symbolWidth, panelHeight);
  g.textArea =
      QRectF(g.panel.left(), g.panel.top() + (panelHeight - textHeight) / 2, textWidth, textHeight);
  if (symbolWidth > 0)
    g.symbolArea = QRectF(g.textArea.right(), g.panel.top(), symbolWidth, panelHeight);
  g.digitArea = QRectF(kMargin, g.panel.bottom() + kGap, g.panel.width(), kDigitHeight);
  g.size = QSizeF(g.panel.width() + 2 * kMargin, g.digitArea.bottom() + kMargin);
  g.cellWidth = textWidth / state.screen.Columns();
  g.rowHeight = s.font_height;
  g.dotPitch = std::min(g.cellWidth / (DotFont::kColumns + kExtraColumns),
                        g.rowHeight / (DotFont::kRows + kExtraRows));
  return g;
}

}  // namespace vdisplay
