// SPDX-License-Identifier: MIT
// Colours of the face for the display's colour selectors.
#pragma once

#include <QColor>

#include <cstdint>

namespace vdisplay {

// The glow of the dots, and the dark face behind them.
QColor DotColour(uint8_t selector);
QColor BackgroundColour(uint8_t selector);

}  // namespace vdisplay
