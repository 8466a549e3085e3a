// SPDX-License-Identifier: MIT
// The log line of the stand-ins for devices (the virtual display's monitor,
// the virtual cash register): one entry a line,
//   HH:MM:SS.mmm TAB name TAB detail TAB bytes in hex ("1B 51 43")
// with the time in local time. A field never holds a tab or a line break.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace log_line {

// "1B 51 43"; "" for no bytes.
std::string HexBytes(const std::vector<uint8_t>& bytes);

// "HH:MM:SS.mmm" in local time.
std::string TimeStamp(std::chrono::system_clock::time_point time);

// One line, without its line break.
std::string Format(std::chrono::system_clock::time_point time, const std::string& name,
                   const std::string& detail, const std::vector<uint8_t>& bytes);

}  // namespace log_line
