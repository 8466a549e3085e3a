// SPDX-License-Identifier: MIT
// One line of the line monitor: a recognised command or unknown bytes.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace vdisplay {

struct MonitorEntry {
  std::chrono::system_clock::time_point time;  // when its first byte arrived
  std::string name;
  std::string detail;
  std::vector<uint8_t> bytes;
  bool recognised = true;
};

// "HH:MM" in local time.
std::string HoursMinutes(std::chrono::system_clock::time_point time);

// The one line of an entry in the log and in a saved monitor, without its
// line break: "HH:MM:SS.mmm<TAB>name<TAB>detail<TAB>1B 51 43". Tabs and line
// breaks inside a field become spaces; an empty detail leaves its field empty.
std::string FormatEntry(const MonitorEntry& entry);

}  // namespace vdisplay
