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

FaceGeometry FaceGeometryFor(const DisplayState& state) {
  const DisplaySettings& s = state.settings;
  const bool has_symbol = state.symbol.kind != SymbolKind::kNone;
  FaceGeometry g;
  qreal text_width = s.full_lcd ? kLcdWidth : kLcdWidth / 2;
  qreal text_height = state.screen.Rows() * s.font_height;
  qreal symbol_width = (has_symbol || !s.full_lcd) ? kSymbolWidth : 0;
  qreal panel_height = std::max(text_height, has_symbol ? kSymbolHeight : 0);
  g.panel = QRectF(kMargin, kMargin, text_width + symbol_width, panel_height);
  g.text_area = QRectF(g.panel.left(), g.panel.top() + (panel_height - text_height) / 2, text_width,
                       text_height);
  if (symbol_width > 0)
    g.symbol_area = QRectF(g.text_area.right(), g.panel.top(), symbol_width, panel_height);
  g.digit_area = QRectF(kMargin, g.panel.bottom() + kGap, g.panel.width(), kDigitHeight);
  g.size = QSizeF(g.panel.width() + 2 * kMargin, g.digit_area.bottom() + kMargin);
  g.cell_width = text_width / state.screen.Columns();
  g.row_height = s.font_height;
  g.dot_pitch = std::min(g.cell_width / (DotFont::kColumns + kExtraColumns),
                         g.row_height / (DotFont::kRows + kExtraRows));
  return g;
}

}  // namespace vdisplay
