// Everything the main window binds its controls to: connection control,
// display commands and text sending, with no window toolkit in it.
#pragma once

#include <cstdint>
#include <optional>

#include "display_buttons.h"
#include "serial_link_calls.h"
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

  // A display command handler, given the clicked control (nullopt when it is
  // none of the display buttons) and whether "FT" is selected.
  void RunCommand(CommandHandler handler, std::optional<DisplayButton> sender, bool ft_selected);
  bool CursorOnOff() const;

  // Text sending. line_button: 0..3 for "1".."4", nullopt for another sender.
  void UART_sendClick();
  void Button_sendLine1Click(std::optional<int> line_button);
  void CheckBox_StopEnterClick();

 private:
  // Filled in by the implementation.
};

}  // namespace skarnel
