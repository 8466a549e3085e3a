// SPDX-License-Identifier: MIT
// Whether the user may open a device node, and which group would let them.
#pragma once

#include <cstdint>
#include <string>

namespace vardlink::port_map {

struct Access {
  bool exists = false;
  bool may_open = false;        // read and write allowed to this process
  std::string group;            // the owning group of the node ("" when unknown)
  bool group_may_open = false;  // the node's mode lets its group read and write
};
Access CheckAccess(const std::string& path);

// How to get into the device's group, or "" when joining a group would not
// help: "The device belongs to group dialout: join it with
// \"sudo usermod -aG dialout $USER\", then log in again."
std::string GroupAdvice(const Access& access);

// The text of a failed open: "/dev/ttyUSB0: Permission denied", with the
// group advice for EACCES. Control characters in the name are escaped.
std::string OpenErrorText(const std::string& device, int error, const std::string& system_text);

}  // namespace vardlink::port_map
