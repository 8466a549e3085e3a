// SPDX-License-Identifier: MIT
// Dot patterns of the characters on the face: 5 x 9 dots per character (7
// above the base line, 2 below), taken from the X11 6x10 bitmap font when it
// is installed and drawn from a system font otherwise.
#pragma once

#include <QHash>
#include <QRawFont>

#include <array>
#include <cstdint>

namespace vdisplay {

class DotFont {
 public:
  static constexpr int kColumns = 5;
  static constexpr int kRows = 9;
  // One bit per dot, bit 4 is the leftmost column.
  using Pattern = std::array<uint8_t, kRows>;

  DotFont();

  const Pattern& PatternFor(char32_t ch) const;
  bool UsesBitmapFont() const { return raw_.isValid(); }

 private:
  Pattern Render(char32_t ch) const;

  QRawFont raw_;
  mutable QHash<char32_t, Pattern> cache_;
};

}  // namespace vdisplay
