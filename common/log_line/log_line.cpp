// SPDX-License-Identifier: MIT
#include "log_line.h"

#include <cstdio>
#include <ctime>

namespace log_line {
namespace {

std::string Field(std::string text) {
  for (char& c : text)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return text;
}

}  // namespace

std::string HexBytes(const std::vector<uint8_t>& bytes) {
  std::string out;
  for (uint8_t b : bytes) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", b);
    if (!out.empty()) out += ' ';
    out += hex;
  }
  return out;
}

std::string TimeStamp(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch());
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(millis.count() % 1000));
  return text;
}

std::string Format(std::chrono::system_clock::time_point time, const std::string& name,
                   const std::string& detail, const std::vector<uint8_t>& bytes) {
  return TimeStamp(time) + '\t' + Field(name) + '\t' + Field(detail) + '\t' + HexBytes(bytes);
}

}  // namespace log_line
