// SPDX-License-Identifier: MIT
// Everything the main window binds its controls to: connection control,
// display commands and text sending, with no window toolkit in it.
#pragma once

#include <cstdint>
#include <optional>

#include "command_sending.h"
#include "display_buttons.h"
#include "port_connection.h"
#include "serial_link_calls.h"
#include "text_sending.h"
#include "window_view.h"

namespace skarnel {

class SkarnelLogic {
 public:
  SkarnelLogic(SerialLinkCalls& link, MainWindowView& view);

  // The TMainForm constructor's own steps.
  void Construct();

  // Connection control.
  void ConnectPort();
  void DisconnectPort();
  void UART_openClick();
  void UART_portChange();
  void MainWinClose();
  int32_t PortHandle() const;
  const LinkSettings& Settings() const { return connection_.Settings(); }

  // A display command handler, given the clicked control (nullopt when it is
  // none of the display buttons) and whether "FT" is selected.
  void RunCommand(CommandHandler handler, std::optional<DisplayButton> sender, bool ft_selected);
  bool CursorOnOff() const;

  // Text sending. line_button: 0..3 for "1".."4", nullopt for another sender
  // (which sends line 3, as "4" does).
  void UART_sendClick();
  void Button_sendLine1Click(std::optional<int> line_button);
  void CheckBox_StopEnterClick();
  // The memo line last encoded for sending.
  const MemoEncoder& Encoder() const { return text_.Encoder(); }

 private:
  PortConnection connection_;
  CommandSending commands_;
  TextSending text_;
};

}  // namespace skarnel
