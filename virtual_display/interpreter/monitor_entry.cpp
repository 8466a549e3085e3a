#include "monitor_entry.h"

#include <cstdio>
#include <ctime>

namespace vdisplay {
namespace {

std::tm localTime(std::chrono::system_clock::time_point time) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  localtime_r(&seconds, &local);
  return local;
}

}  // namespace

std::string hexBytes(const std::vector<uint8_t>& bytes) {
  std::string out;
  for (uint8_t b : bytes) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", b);
    if (!out.empty()) out += ' ';
    out += hex;
  }
  return out;
}

std::string timeStamp(std::chrono::system_clock::time_point time) {
  std::tm local = localTime(time);
  auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch());
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(millis.count() % 1000));
  return text;
}

std::string hoursMinutes(std::chrono::system_clock::time_point time) {
  std::tm local = localTime(time);
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", local.tm_hour, local.tm_min);
  return text;
}

std::string formatEntry(const MonitorEntry& entry) {
  // A field never holds the separator or a line break.
  auto field = [](std::string text) {
    for (char& c : text)
      if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return text;
  };
  return timeStamp(entry.time) + '\t' + field(entry.name) + '\t' + field(entry.detail) + '\t' +
         hexBytes(entry.bytes);
}

}  // namespace vdisplay
