// SPDX-License-Identifier: MIT
// When the program opens and closes its port, with which line settings, and
// what the window shows about it.
#pragma once

#include <cstdint>

#include "serial_link_calls.h"
#include "window_view.h"

namespace skarnel {

// The line settings handed to SetupCom232; only the baud rate changes.
struct LinkSettings {
  int32_t LinkBaudRate = 9600;
  int32_t LinkParityCode = 0;  // no parity
  int32_t LinkDataBits = 8;
  int32_t LinkStopBits = 1;
};

inline constexpr int32_t kReadTimeoutMs = 1000;

class PortConnection {
 public:
  PortConnection(SerialLinkCalls& link, ConnectionView& view) : link_(link), view_(view) {}

  // The TMainForm constructor's own steps.
  void Construct();

  void ConnectPort();
  void DisconnectPort();
  // What every sending handler does first.
  void ConnectIfNoPortHeld();

  void UART_openClick();
  void UART_portChange();
  void MainWinClose();

  // 0 when no port is held, else the handle OpenCom232 returned.
  int32_t PortHandle() const { return port_handle_; }

 private:
  void ReadLinkSettings();

  SerialLinkCalls& link_;
  ConnectionView& view_;
  int32_t port_handle_ = 0;
  LinkSettings settings_;
};

}  // namespace skarnel
