// SPDX-License-Identifier: MIT
// Text from outside (a map's lines, device names, paths) made safe to show on
// a terminal, in a trace line or a message box: valid UTF-8 without control
// characters, and no NUL that would cut it short.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace vardlink::text {

inline constexpr uint32_t kReplacement = 0xFFFD;

// Calls `each(code_point)` for every character of `text` read as UTF-8; a
// byte that does not start a well-formed sequence (overlong, surrogate, past
// U+10FFFF, cut short) is one U+FFFD.
template <typename Each>
void ForEachCodePoint(std::string_view text, Each each) {
  size_t i = 0;
  while (i < text.size()) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t lead = byte(i);
    size_t length = 0;
    uint32_t value = 0, minimum = 0;
    if (lead < 0x80) {
      length = 1, value = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, value = lead & 0x1Fu, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, value = lead & 0x0Fu, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, value = lead & 0x07u, minimum = 0x10000;
    }
    bool good = length > 0 && i + length <= text.size();
    for (size_t k = 1; good && k < length; ++k) {
      good = (byte(i + k) & 0xC0) == 0x80;
      value = value << 6 | (byte(i + k) & 0x3Fu);
    }
    good = good && value >= minimum && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
    each(good ? value : kReplacement);
    i += good ? length : 1;
  }
}

inline void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// C0 controls, DEL and the C1 controls, which a terminal may act on.
inline bool IsControl(uint32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// `text` with control characters written as \xNN (C1: \u0080 to \u009F) and
// what is not UTF-8 as U+FFFD.
inline std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  ForEachCodePoint(text, [&](uint32_t c) {
    if (IsControl(c)) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, c < 0x80 ? "\\x%02X" : "\\u%04X", c);
      out += escaped;
    } else {
      AppendUtf8(out, c);
    }
  });
  return out;
}

}  // namespace vardlink::text
