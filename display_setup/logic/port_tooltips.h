// SPDX-License-Identifier: MIT
// The port box's tooltips: which device each COMn stands for, and whether it
// is there.
#pragma once

#include <string>
#include <vector>

namespace skarnel {

struct PortTarget {
  std::string device;  // a device path, or a network port's address
  std::string origin;  // "variable", "user map", "system map", "default"
  bool present = false;
};

// "COM3: /dev/ttyUSB0 (user map), present"; a network port is not checked:
// "COM5: rfc2217://bench:2217 (user map), network port".
std::string PortToolTip(int port_number, const PortTarget& target);

// The tooltips of COM1 to COM`count`, from the port maps as they are now.
// Empty where the system keeps its own COM-port assignment (Windows).
std::vector<std::string> PortToolTips(int count);

}  // namespace skarnel
