// SPDX-License-Identifier: MIT
#include "setting_names.h"

#include <array>
#include <cstdio>
#include <utility>

namespace vdisplay {
namespace {

// Maps the selector bytes of setting commands to names and rates, and converts bytes to decimal
// sizes or hex text. The selector functions share one linear search over small tables and return
// an empty optional for an unknown key, which callers use to refuse the value. Each array length
// must match its rows: a spare element would be zero-filled and make key 0 look valid.
template <typename T, size_t N>
std::optional<T> Lookup(const std::array<std::pair<uint8_t, T>, N>& table, uint8_t key) {
  for (const auto& [k, v] : table)
    if (k == key) return v;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> CommandSetName(uint8_t selector) {
  // The keys are ASCII digits, so the raw byte 0x01 finds nothing while 0x31 does.
  static const std::array<std::pair<uint8_t, std::string>, 6> kTable{{
      {'0', "CD5220"},
      {'1', "ESCPOS"},
      {'2', "CD5220/ESCPOS"},
      {'3', "UTC_S"},
      {'4', "UTC_E"},
      {'5', "LogicCtrol"},
  }};
  return Lookup(kTable, selector);
}

std::optional<int> DisplayBaudRate(uint8_t code) {
  static constexpr std::array<std::pair<uint8_t, int>, 8> kTable{{
      {'0', 9600},
      {'1', 4800},
      {'2', 2400},
      {'3', 1200},
      {'4', 600},
      {'5', 300},
      {'6', 57600},
      {'7', 19200},
  }};
  return Lookup(kTable, code);
}

std::optional<std::string> ColourName(uint8_t selector) {
  static const std::array<std::pair<uint8_t, std::string>, 10> kTable{{
      {'1', "RED"},
      {'2', "ORANGE"},
      {'3', "YELLOW"},
      {'4', "GREEN"},
      {'5', "CYAN"},
      {'6', "BLUE"},
      {'7', "BROWN"},
      {'A', "WHITE"},
      {'B', "BLACK"},
      {'C', "MAGENTA"},
  }};
  return Lookup(kTable, selector);
}

std::optional<std::string> LampName(uint8_t selector) {
  static const std::array<std::pair<uint8_t, std::string>, 5> kTable{{
      {'0', "all lamps off"},
      {'1', "Price"},
      {'2', "Total"},
      {'3', "Collect"},
      {'4', "Change"},
  }};
  return Lookup(kTable, selector);
}

std::optional<int> DecimalFromHexDigits(uint8_t value) {
  int high = value >> 4;
  int low = value & 0x0F;
  // A half-byte above 9 is no decimal digit: 0x30 gives 3 * 10 + 0 = 30, but 0x1A has a low half
  // of 10 and gives no value. Results therefore lie between 0 and 99.
  if (high > 9 || low > 9) return std::nullopt;
  return high * 10 + low;
}

std::string HexByte(uint8_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

}  // namespace vdisplay
