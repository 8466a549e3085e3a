// SPDX-License-Identifier: MIT
// Any line speed through termios2/BOTHER; apart from <termios.h>, whose
// definitions clash with the kernel's.
#pragma once

#include <cstdint>

namespace vregister {

// False with errno set when the driver refuses.
bool SetDeviceSpeed(int fd, uint32_t baud);

}  // namespace vregister
