// SPDX-License-Identifier: MIT
// Byte strings for tests: hex text and plain text.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace vdisplay::test {

// "1F 43 31" -> {0x1F, 0x43, 0x31}.
inline std::vector<uint8_t> Hex(const std::string& text) {
  std::vector<uint8_t> out;
  std::istringstream in(text);
  std::string word;
  while (in >> word) out.push_back(static_cast<uint8_t>(std::strtoul(word.c_str(), nullptr, 16)));
  return out;
}

inline std::vector<uint8_t> Text(const std::string& s) {
  return {s.begin(), s.end()};
}

inline std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace vdisplay::test
