// SPDX-License-Identifier: MIT
// One memo line to the bytes to send: plain characters pass, hexadecimal
// digit pairs in square brackets become raw bytes.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "window_view.h"

namespace skarnel {

inline constexpr int32_t kLineTextSize = 64;  // 63 characters and a zero byte

class MemoEncoder {
 public:
  explicit MemoEncoder(const MemoSource& memo) : memo_(memo) {}

  // Encodes memo line `line` (from 0); a line past the end reads as empty.
  void EncodeMemoLine(int32_t line);
  // The same for a line's Windows-1252 bytes.
  void EncodeLineText(std::string_view text);

  const std::array<uint8_t, kLineTextSize>& SendBuffer() const { return send_buffer_; }
  int32_t SendLength() const { return send_length_; }
  // The first SendLength bytes of SendBuffer.
  std::span<const uint8_t> Encoded() const {
    return std::span(send_buffer_).first(static_cast<std::size_t>(send_length_));
  }

 private:
  void DecodeHexGroup(int32_t length);
  void DecodeDigitPairs(int32_t start, int32_t count);
  void Append(char c) { send_buffer_[send_length_++] = static_cast<uint8_t>(c); }

  const MemoSource& memo_;
  std::array<char, kLineTextSize> line_text_{};
  int32_t parse_pos_ = 0;
  int32_t send_length_ = 0;
  // Last, so that a write past its end would leave the object.
  std::array<uint8_t, kLineTextSize> send_buffer_{};
};

}  // namespace skarnel
