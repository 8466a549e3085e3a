// SPDX-License-Identifier: MIT
// Which device or network port COM<n> stands for on POSIX.
#pragma once

#include <string>

#include "port_map.h"

namespace vardlink::posix {

// What COM<port_number> (1..16) is, resolved now: a device path or a network
// port's URL, and where that came from. `problems` gets the message on what
// the maps consulted had to skip ("" when nothing).
port_map::Resolution PortName(int port_number, std::string& problems);

}  // namespace vardlink::posix
