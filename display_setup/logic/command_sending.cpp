// SPDX-License-Identifier: MIT
#include "command_sending.h"

namespace skarnel {

// Turns a button click into bytes on the link, once the connection has had its chance to open a
// port.
void CommandSending::RunCommand(CommandHandler handler, std::optional<DisplayButton> sender,
                                bool ft_selected) {
  connection_.ConnectIfNoPortHeld();
  const DisplayButton button = ChooseCommand(handler, sender);
  const std::vector<uint8_t> bytes = CommandBytes(button, ft_selected, cursor_on_off_);
  // Flipped after CommandBytes has read the old value: false sends '1' and becomes true.
  if (RowOf(button).handler == CommandHandler::Cursor_onoff1Click) cursor_on_off_ = !cursor_on_off_;
  for (const uint8_t byte : bytes) link_.SendByte(byte);
}

}  // namespace skarnel
