// SPDX-License-Identifier: MIT
#include "display_state.h"

#include "code_pages.h"

namespace vdisplay {

std::string DisplayState::lineText(int row) const {
  std::string out;
  for (int c = 0; c < screen.columns(); ++c) {
    const Cell& cell = screen.at(row, c);
    out += decodeForReading(&cell.code, 1, cell.page);
  }
  return out;
}

}  // namespace vdisplay
