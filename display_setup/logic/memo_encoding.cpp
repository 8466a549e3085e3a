// SPDX-License-Identifier: MIT
#include "memo_encoding.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace skarnel {
namespace {

// The value of a hexadecimal digit, -1 for any other byte.
int HexDigitValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void MemoEncoder::EncodeMemoLine(int32_t line) {
  const bool in_memo = line >= 0 && line < memo_.LineCount();
  EncodeLineText(in_memo ? memo_.Line(line) : std::string());
}

void MemoEncoder::EncodeLineText(std::string_view text) {
  line_text_.fill(0);
  std::copy_n(text.begin(), std::min<std::size_t>(text.size(), kLineTextSize), line_text_.begin());
  line_text_[kLineTextSize - 1] = 0;
  const auto length = static_cast<int32_t>(std::strlen(line_text_.data()));
  send_length_ = 0;
  parse_pos_ = 0;
  while (parse_pos_ < length) {
    if (line_text_[parse_pos_] == '[') {
      DecodeHexGroup(length);
    } else {
      Append(line_text_[parse_pos_++]);
    }
  }
}

// Copies the group literally up to its "]"; a group of two or more
// characters is then decoded over its copy.
void MemoEncoder::DecodeHexGroup(int32_t length) {
  const int32_t start = send_length_;
  bool closed = false;
  while (parse_pos_ < length && !closed) {
    const char c = line_text_[parse_pos_++];
    if (c == ']') {
      closed = true;
    } else {
      Append(c);
    }
  }
  if (!closed) return;
  const int32_t count = send_length_ - start - 1;  // characters between the brackets
  if (count <= 1) {
    Append(']');
    return;
  }
  DecodeDigitPairs(start, count);
}

// Decodes the digits of the group copied at `start` ("[" first) into bytes
// written from `start` on; other characters are skipped, a lone last digit
// is dropped. The write position never passes the read position.
void MemoEncoder::DecodeDigitPairs(int32_t start, int32_t count) {
  send_length_ = start;
  int high = -1;
  for (int32_t i = start + 1; i <= start + count; ++i) {
    const int digit = HexDigitValue(send_buffer_[i]);
    if (digit < 0) continue;
    if (high < 0) {
      high = digit;
    } else {
      Append(static_cast<char>(high << 4 | digit));
      high = -1;
    }
  }
}

}  // namespace skarnel
