// SPDX-License-Identifier: MIT
#include "skarnel_logic.h"

namespace skarnel {

// Ties connection, commands and text to one link and one view, and forwards each call to the part
// that does the work. Commands and text get the same connection object, so a port opened by one is
// found held by the other.
SkarnelLogic::SkarnelLogic(SerialLinkCalls& link, MainWindowView& view)
    : connection_(link, view), commands_(link, connection_), text_(link, connection_, view, view) {}

void SkarnelLogic::Construct() {
  connection_.Construct();
}

void SkarnelLogic::ConnectPort() {
  connection_.ConnectPort();
}
void SkarnelLogic::DisconnectPort() {
  connection_.DisconnectPort();
}
void SkarnelLogic::UART_openClick() {
  connection_.UART_openClick();
}
void SkarnelLogic::UART_portChange() {
  connection_.UART_portChange();
}
void SkarnelLogic::MainWinClose() {
  connection_.MainWinClose();
}
int32_t SkarnelLogic::PortHandle() const {
  return connection_.PortHandle();
}

// An empty sender is allowed: the handler's last button is then used.
void SkarnelLogic::RunCommand(CommandHandler handler, std::optional<DisplayButton> sender,
                              bool ft_selected) {
  commands_.RunCommand(handler, sender, ft_selected);
}
bool SkarnelLogic::CursorOnOff() const {
  return commands_.CursorOnOff();
}

void SkarnelLogic::UART_sendClick() {
  text_.UART_sendClick();
}
void SkarnelLogic::Button_sendLine1Click(std::optional<int> line_button) {
  text_.Button_sendLine1Click(line_button);
}
void SkarnelLogic::CheckBox_StopEnterClick() {
  text_.CheckBox_StopEnterClick();
}

}  // namespace skarnel
