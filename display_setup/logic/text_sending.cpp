// SPDX-License-Identifier: MIT
#include "text_sending.h"

#include <array>
#include <string_view>

namespace skarnel {
namespace {

// Bytes written before and after the text, by RadioGroup_charType index.
struct Framing {
  std::string_view before;
  std::string_view after;
};

constexpr std::array<Framing, 4> kFramings{{
    {"", ""},                  // Normal
    {"\x02\x33\x42", "\x03"},  // QR Code: STX '3' 'B' ... ETX
    {"\x02\x33\x52", "\x03"},  // Bar Code: STX '3' 'R' ... ETX
    {"\x1B\x51\x41", "\x0D"},  // Digital Pipe: ESC 'Q' 'A' ... CR
}};
constexpr int kNormal = 0;

// Row widths of "20 chars", "30 chars", "40 chars"; the index after them is "all".
constexpr std::array<int32_t, 3> kRowWidths{20, 30, 40};
constexpr int kAllChars = 3;

constexpr int kLastLineButton = 3;

}  // namespace

// An index outside the group's items counts as "Normal".
bool TextSending::NormalSelected() const {
  const int type = options_.CharTypeIndex();
  return type < 0 || type >= static_cast<int>(kFramings.size()) || type == kNormal;
}

void TextSending::SendFramedText() {
  const Framing& framing = kFramings[NormalSelected() ? kNormal : options_.CharTypeIndex()];
  for (const char c : framing.before) link_.SendByte(static_cast<uint8_t>(c));
  link_.SendString(encoder_.SendBuffer().data(), encoder_.SendLength());
  for (const char c : framing.after) link_.SendByte(static_cast<uint8_t>(c));
}

// Whether a line break goes before the next plain-text line.
bool TextSending::BreakAfter(int32_t length) const {
  if (!options_.SkipEnterChecked()) return true;
  const int chars = options_.CharsIndex();
  if (chars == kAllChars) return false;
  const bool row_width = chars >= 0 && chars < static_cast<int>(kRowWidths.size());
  return !(row_width && length == kRowWidths[chars]);
}

void TextSending::UART_sendClick() {
  connection_.ConnectIfNoPortHeld();
  line_break_pending_ = false;
  for (int32_t line = 0; line < memo_.LineCount(); ++line) {
    encoder_.EncodeMemoLine(line);
    if (encoder_.SendLength() <= 0) continue;
    if (!NormalSelected()) {
      SendFramedText();
      return;
    }
    if (line_break_pending_) {
      link_.SendByte(0x0D);
      link_.SendByte(0x0A);
    }
    SendFramedText();
    line_break_pending_ = BreakAfter(encoder_.SendLength());
  }
}

void TextSending::Button_sendLine1Click(std::optional<int> line_button) {
  connection_.ConnectIfNoPortHeld();
  const bool known = line_button && *line_button >= 0 && *line_button <= kLastLineButton;
  encoder_.EncodeMemoLine(known ? *line_button : kLastLineButton);
  if (encoder_.SendLength() <= 0) return;
  SendFramedText();
}

void TextSending::CheckBox_StopEnterClick() {
  options_.SetCharsEnabled(options_.SkipEnterChecked());
}

}  // namespace skarnel
