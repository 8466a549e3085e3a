// SPDX-License-Identifier: MIT
// The steps every display command handler shares.
#pragma once

#include <optional>

#include "display_buttons.h"
#include "port_connection.h"
#include "serial_link_calls.h"

namespace skarnel {

class CommandSending {
 public:
  CommandSending(SerialLinkCalls& link, PortConnection& connection)
      : link_(link), connection_(connection) {}

  // Connects when no port is held, then writes the chosen command one byte
  // per SendByte call; "ON/OFF" also flips CursorOnOff.
  void RunCommand(CommandHandler handler, std::optional<DisplayButton> sender, bool ft_selected);
  // A click on the button: its row's handler with the button as sender.
  void RunCommand(DisplayButton button, bool ft_selected) {
    RunCommand(RowOf(button).handler, button, ft_selected);
  }

  // The value "ON/OFF" sent last: true after '1'.
  bool CursorOnOff() const { return cursor_on_off_; }

 private:
  SerialLinkCalls& link_;
  PortConnection& connection_;
  bool cursor_on_off_ = false;
};

}  // namespace skarnel
