// SPDX-License-Identifier: MIT
#include "monitor_entry.h"

#include <cstdio>
#include <ctime>

#include "log_line.h"

namespace vdisplay {
namespace {

// Turns monitor entries and points in time into text. Both go through local time where the clock
// is shown, while the line of an entry is built by the log formatter from the entry's four fields.
std::tm LocalTime(std::chrono::system_clock::time_point time) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  localtime_r(&seconds, &local);
  return local;
}

}  // namespace

std::string HoursMinutes(std::chrono::system_clock::time_point time) {
  std::tm local = LocalTime(time);
  char text[8];
  // Five characters and the terminating null fit in the buffer; seconds are dropped, not rounded.
  std::snprintf(text, sizeof text, "%02d:%02d", local.tm_hour, local.tm_min);
  return text;
}

std::string FormatEntry(const MonitorEntry& entry) {
  return log_line::Format(entry.time, entry.name, entry.detail, entry.bytes);
}

}  // namespace vdisplay
