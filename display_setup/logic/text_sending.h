// SPDX-License-Identifier: MIT
// Sending the memo's text: the whole memo ("Send") or one line ("1".."4"),
// framed by the character type.
#pragma once

#include <optional>

#include "memo_encoding.h"
#include "port_connection.h"
#include "serial_link_calls.h"
#include "window_view.h"

namespace skarnel {

class TextSending {
 public:
  TextSending(SerialLinkCalls& link, PortConnection& connection, const MemoSource& memo,
              SendOptionsView& options)
      : link_(link), connection_(connection), memo_(memo), options_(options), encoder_(memo) {}

  void UART_sendClick();
  // line_button: 0..3 for "1".."4"; any other sender sends the last line
  // button's line, 3.
  void Button_sendLine1Click(std::optional<int> line_button);
  void CheckBox_StopEnterClick();

 private:
  bool NormalSelected() const;
  void SendFramedText();
  bool BreakAfter(int32_t length) const;

  SerialLinkCalls& link_;
  PortConnection& connection_;
  const MemoSource& memo_;
  SendOptionsView& options_;
  MemoEncoder encoder_;
  bool line_break_pending_ = false;
};

}  // namespace skarnel
