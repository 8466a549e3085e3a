// SPDX-License-Identifier: MIT
// Everything the main window binds its controls to: connection control,
// display commands and text sending, with no window toolkit in it. Each
// window handler calls the part that does the work.
#pragma once

#include "command_sending.h"
#include "port_connection.h"
#include "serial_link_calls.h"
#include "text_sending.h"
#include "window_view.h"

namespace skarnel {

struct SkarnelLogic {
  SkarnelLogic(SerialLinkCalls& link, MainWindowView& view)
      : connection(link, view), commands(link, connection), text(link, connection, view, view) {}

  PortConnection connection;
  CommandSending commands;
  TextSending text;
};

}  // namespace skarnel
