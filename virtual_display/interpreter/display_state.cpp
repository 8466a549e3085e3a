// SPDX-License-Identifier: MIT
#include "display_state.h"

#include "code_pages.h"

namespace vdisplay {

// Decodes each cell in the page stored with it, since one row can hold text from several pages.
std::string DisplayState::LineText(int row) const {
  std::string out;
  for (int c = 0; c < screen.Columns(); ++c) {
    const Cell& cell = screen.At(row, c);
    out += DecodeForReading(&cell.code, 1, cell.page);
  }
  return out;
}

}  // namespace vdisplay
