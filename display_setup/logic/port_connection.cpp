// SPDX-License-Identifier: MIT
#include "port_connection.h"

#include <charconv>
#include <string>

namespace skarnel {
namespace {

// Opens, sets up and closes the port and shows the outcome in the window. The shared state is
// port_handle_, where 0 means no port is held; closing and connecting on demand both test it. The
// open tag turns 1 only after SetupCom232 returns a positive value, so a port can be held while
// the tag is still 0.
constexpr const char* kOpenCaption = "Open COM";
constexpr const char* kCloseCaption = "Close COM";
constexpr const char* kDisconnectedStatus = "Disconnect COM";
constexpr const char* kConnectedStatus = "Connect COM";

}  // namespace

void PortConnection::Construct() {
  port_handle_ = 0;
  view_.SetStatusPanel0(kDisconnectedStatus);
}

// The baud box is pick-only; a text that is not a decimal number keeps the
// rate in force.
void PortConnection::ReadLinkSettings() {
  const std::string text = view_.BaudText();
  int32_t rate = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), rate);
  // The whole text must parse: "9600x" stops at the x and leaves the old rate.
  if (error == std::errc() && end == text.data() + text.size()) settings_.LinkBaudRate = rate;
  settings_.LinkParityCode = 0;
  settings_.LinkDataBits = 8;
  settings_.LinkStopBits = 1;
}

void PortConnection::ConnectPort() {
  const int32_t handle = link_.OpenCom232(view_.PortIndex());
  // A failed open is stored as 0, so the next ConnectIfNoPortHeld tries again.
  if (handle == -1) {
    port_handle_ = 0;
    return;
  }
  port_handle_ = handle;
  ReadLinkSettings();
  // 0: not applied; below 0: the library holds no port after all.
  if (link_.SetupCom232(settings_.LinkBaudRate, settings_.LinkDataBits, settings_.LinkStopBits,
                        settings_.LinkParityCode, kReadTimeoutMs) <= 0) {
    return;
  }
  view_.SetOpenCaption(kCloseCaption);
  view_.SetOpenTag(1);
  // PortIndex counts from 0: index 2 shows "Connect COM3".
  view_.SetStatusPanel0(kConnectedStatus + std::to_string(view_.PortIndex() + 1));
}

void PortConnection::DisconnectPort() {
  if (port_handle_ != 0) {
    link_.CloseCom232();
    port_handle_ = 0;
  }
  view_.SetOpenCaption(kOpenCaption);
  view_.SetOpenTag(0);
  view_.SetStatusPanel0(kDisconnectedStatus);
}

void PortConnection::ConnectIfNoPortHeld() {
  if (port_handle_ == 0) ConnectPort();
}

void PortConnection::UART_openClick() {
  if (view_.OpenTag() != 0) {
    DisconnectPort();
    return;
  }
  // A tag of 0 does not mean no port is held: after an unsuccessful setup the handle remains, and
  // it is closed here before opening again.
  DisconnectPort();
  ConnectPort();
}

void PortConnection::UART_portChange() {
  DisconnectPort();
  ConnectPort();
}

void PortConnection::MainWinClose() {
  if (port_handle_ != 0) link_.CloseCom232();
}

}  // namespace skarnel
