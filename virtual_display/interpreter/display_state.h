// SPDX-License-Identifier: MIT
// Everything the display shows and remembers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "text_screen.h"

namespace vdisplay {

inline constexpr int kDefaultRows = 2;
inline constexpr int kDefaultColumns = 20;
inline constexpr int kDefaultFontHeight = 72;

enum class SymbolKind : uint8_t { None, QrCode, BarCode };

struct Symbol {
  SymbolKind kind = SymbolKind::None;
  std::vector<uint8_t> data;
};

// The seven-segment line with its four lamps (Price, Total, Collect, Change).
struct DigitLine {
  std::vector<uint8_t> text;
  int lamp = 0;  // 0: all out, 1..4 as above
};

// Settings a restart keeps.
struct DisplaySettings {
  std::string commandSet = "CD5220";
  int baudRate = 9600;
  uint8_t characterSet = 0;
  int codePage = 0;
  int fontHeight = kDefaultFontHeight;
  bool fullLcd = true;
  uint8_t foreground = 0;  // colour selector, 0 for the display's own glow
  uint8_t background = 0;  // colour selector, 0 for the dark face
};

struct DisplayState {
  TextScreen screen{kDefaultRows, kDefaultColumns};
  DisplaySettings settings;
  bool cursorVisible = false;
  Symbol symbol;
  DigitLine digits;

  // One row as UTF-8; bytes without a character in their page as <NN>.
  std::string lineText(int row) const;
};

}  // namespace vdisplay
