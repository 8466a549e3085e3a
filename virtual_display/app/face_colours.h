// SPDX-License-Identifier: MIT
// Colours of the face for the display's colour selectors.
#pragma once

#include <QColor>

#include <cstdint>

namespace vdisplay {

// The glow of the dots, and the dark face behind them.
QColor dotColour(uint8_t selector);
QColor backgroundColour(uint8_t selector);

}  // namespace vdisplay
