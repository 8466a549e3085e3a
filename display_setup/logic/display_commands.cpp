// SPDX-License-Identifier: MIT
// The display's commands: the bytes a handler makes of a button's row.
#include "display_buttons.h"

namespace skarnel {
namespace {

using Bytes = std::vector<uint8_t>;

// Returns `first` followed by each value from `from` to `to`, both ends included; a `from` above
// `to` adds nothing.
Bytes ByteRun(std::span<const uint8_t> first, uint8_t from, uint8_t to) {
  Bytes bytes(first.begin(), first.end());
  // The counter is an int because a uint8_t would wrap from 0xFF to 0 and never pass a `to` of
  // 0xFF, which Button_ASC2 uses.
  for (int value = from; value <= to; ++value) bytes.push_back(static_cast<uint8_t>(value));
  return bytes;
}

}  // namespace

std::vector<DisplayButton> ButtonsOf(CommandHandler handler) {
  std::vector<DisplayButton> buttons;
  for (std::size_t i = 0; i < kDisplayButtonCount; ++i) {
    if (kDisplayButtons[i].handler == handler) buttons.push_back(static_cast<DisplayButton>(i));
  }
  return buttons;
}

DisplayButton ChooseCommand(CommandHandler handler, std::optional<DisplayButton> sender) {
  // A sender that belongs to another handler counts as no sender. For cursor_1Click the fallback
  // is then cursor_7, 0D 0A.
  if (sender && RowOf(*sender).handler == handler) return *sender;
  return ButtonsOf(handler).back();  // every handler has a button (TableIsSound)
}

std::vector<uint8_t> CommandBytes(DisplayButton button, bool ft_selected, bool cursor_on_off) {
  const DisplayButtonRow& row = RowOf(button);
  const std::span<const uint8_t> b = row.bytes.Bytes();
  switch (row.handler) {
    case CommandHandler::Button_ASC1Click:
      // TableIsSound guarantees the two bytes read here. {0C, 80, FF} gives 0C and then 80 to FF,
      // 129 bytes in all.
      return ByteRun(b.first(b.size() - 2), b[b.size() - 2], b[b.size() - 1]);
    case CommandHandler::Cursor_onoff1Click:
      return {b[0], b[1], static_cast<uint8_t>(cursor_on_off ? '0' : '1')};
    case CommandHandler::commandClick:
      return {0x02, 0x43, b[0]};
    case CommandHandler::devBaudClick:
      return {0x02, 0x42, b[0]};
    case CommandHandler::CodePageClick:
      // cd2 with {08, 01} gives 02 05 08 02 06 01.
      return {0x02, 0x05, b[0], 0x02, 0x06, b[1]};
    case CommandHandler::font_high1Click:
      return {0x02, 0x34, 0x60, b[0]};
    case CommandHandler::row_1Click:
      return {0x02, 0x34, 0x67, b[0], 0x02, 0x34, 0x61, b[1],
              0x02, 0x34, 0x62, b[2], 0x02, 0x34, 0x63, b[3]};
    case CommandHandler::color_1Click:
      // color_8 holds 0x11, so its last byte is 0x41.
      return {0x02, 0x34, static_cast<uint8_t>(ft_selected ? 'p' : 'q'),
              static_cast<uint8_t>(0x30 + b[0])};
    default:
      return Bytes(b.begin(), b.end());
  }
}

}  // namespace skarnel
