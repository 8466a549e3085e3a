// SPDX-License-Identifier: MIT
// Whether the user may open a device node, which group would let them, and
// what to tell them when an open fails.
#pragma once

#include <cstdint>
#include <string>

#include "port_map.h"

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

// The text of a failed open of `port`: what failed (`what`: the device, or
// HOST:PORT) and the system's text, "/dev/ttyUSB0: Permission denied"; then
// what helps: for EACCES the group advice, for EBUSY who holds the device,
// for a device that is not there which mapping chose it. Control characters
// in the names are escaped.
std::string OpenErrorText(const Resolution& port, const std::string& what, int error,
                          const std::string& system_text);

}  // namespace vardlink::port_map
