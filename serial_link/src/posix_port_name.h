// SPDX-License-Identifier: MIT
// Which device or network port COM<n> stands for on POSIX.
#pragma once

#include <string>

namespace vardlink::posix {

// The name of COM<port_number> (1..16): a device path, or a network port's URL.
std::string PortName(int port_number);

}  // namespace vardlink::posix
