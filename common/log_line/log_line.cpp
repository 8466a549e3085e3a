// SPDX-License-Identifier: MIT
#include "log_line.h"

#include <cstdio>
#include <ctime>

namespace log_line {
namespace {

// Works on its own copy and swaps one character for one space, so the length stays: "a\tb\r\n"
// becomes "a b" and two spaces.
std::string Field(std::string text) {
  for (char& c : text)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return text;
}

}  // namespace

std::string HexBytes(const std::vector<uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  if (bytes.empty()) return out;
  // Two digits a byte and a space between bytes: 3 bytes take 3 * 3 - 1 = 8 characters. Without
  // the return above, an empty input would make this size wrap around.
  out.resize(bytes.size() * 3 - 1, ' ');
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Byte i fills positions 3i and 3i + 1; position 3i + 2 keeps the space from resize().
    out[i * 3] = kDigits[bytes[i] >> 4];
    out[i * 3 + 1] = kDigits[bytes[i] & 0x0F];
  }
  return out;
}

std::string TimeStamp(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  // Entries come many to a second: the local time is worked out once a second.
  thread_local std::time_t cached_seconds = -1;
  thread_local char cached[16] = {};
  if (seconds != cached_seconds) {
    std::tm local{};
    localtime_r(&seconds, &local);
    std::snprintf(cached, sizeof cached, "%02d:%02d:%02d.", local.tm_hour, local.tm_min,
                  local.tm_sec);
    cached_seconds = seconds;
  }
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  // A time before 1970 has a negative remainder.
  const int ms = static_cast<int>((millis % 1000 + 1000) % 1000);
  // The cached part is nine characters, "HH:MM:SS.", and three digits follow with leading zeros:
  // 47 ms gives 0, 4 and 7.
  std::string text(cached, 9);
  text += static_cast<char>('0' + ms / 100);
  text += static_cast<char>('0' + ms / 10 % 10);
  text += static_cast<char>('0' + ms % 10);
  return text;
}

std::string Format(std::chrono::system_clock::time_point time, const std::string& name,
                   const std::string& detail, const std::vector<uint8_t>& bytes) {
  std::string line = TimeStamp(time);
  // Room for three tabs and three characters a byte, so the appends below need no further
  // allocation.
  line.reserve(line.size() + name.size() + detail.size() + bytes.size() * 3 + 3);
  line += '\t';
  line += Field(name);
  line += '\t';
  line += Field(detail);
  line += '\t';
  // With no bytes the line ends in the tab, so it still has four fields.
  line += HexBytes(bytes);
  return line;
}

}  // namespace log_line
