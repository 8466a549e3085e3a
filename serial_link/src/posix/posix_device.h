// SPDX-License-Identifier: MIT
// A terminal device as the POSIX backend's transport.
#pragma once

#include <string>

#include "transport.h"

namespace vardlink::posix {

// Opens the terminal at `path`, held exclusively and in raw mode. On failure
// the context names the device path for the error text.
OpenedTransport OpenDeviceTransport(const std::string& path);

}  // namespace vardlink::posix
