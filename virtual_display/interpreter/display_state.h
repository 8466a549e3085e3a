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

enum class SymbolKind : uint8_t { kNone, kQrCode, kBarCode };

struct Symbol {
  SymbolKind kind = SymbolKind::kNone;
  std::vector<uint8_t> data;
};

// The seven-segment line with its four lamps (Price, Total, Collect, Change).
struct DigitLine {
  std::vector<uint8_t> text;
  int lamp = 0;  // 0: all out, 1..4 as above
};

// Settings a restart keeps.
struct DisplaySettings {
  std::string command_set = "CD5220";
  int baud_rate = 9600;
  uint8_t character_set = 0;
  int code_page = 0;
  int font_height = kDefaultFontHeight;
  bool full_lcd = true;
  uint8_t foreground = 0;  // colour selector, 0 for the display's own glow
  uint8_t background = 0;  // colour selector, 0 for the dark face
};

struct DisplayState {
  TextScreen screen{kDefaultRows, kDefaultColumns};
  DisplaySettings settings;
  bool cursor_visible = false;
  Symbol symbol;
  DigitLine digits;

  // One row as UTF-8; bytes without a character in their page as <NN>.
  std::string LineText(int row) const;
};

}  // namespace vdisplay
