// SPDX-License-Identifier: MIT
#include "face_colours.h"

#include <array>
#include <optional>
#include <utility>

namespace vdisplay {
namespace {

// Maps a selector byte to a colour, with one table for dots and background and a separate fallback
// for each. Keys are characters, so '1' finds red but the number 1 is not listed.
std::optional<QColor> Selected(uint8_t selector) {
  static const std::array<std::pair<uint8_t, QColor>, 10> kColours{{
      {'1', QColor(255, 60, 40)},
      {'2', QColor(255, 150, 30)},
      {'3', QColor(255, 230, 60)},
      {'4', QColor(70, 255, 90)},
      {'5', QColor(60, 240, 255)},
      {'6', QColor(70, 120, 255)},
      {'7', QColor(170, 100, 40)},
      {'A', QColor(240, 240, 240)},
      {'B', QColor(0, 0, 0)},
      {'C', QColor(255, 60, 220)},
  }};
  for (const auto& [key, colour] : kColours)
    if (key == selector) return colour;
  return std::nullopt;
}

}  // namespace

QColor DotColour(uint8_t selector) {
  // An unlisted selector, such as 0 or 'D', gives blue-green dots.
  return Selected(selector).value_or(QColor(90, 255, 215));
}

QColor BackgroundColour(uint8_t selector) {
  // The fallback is nearly black, so dots in their own fallback colour stand out.
  return Selected(selector).value_or(QColor(6, 18, 18));
}

}  // namespace vdisplay
