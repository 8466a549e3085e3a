// SPDX-License-Identifier: MIT
// Line speeds through termios2/BOTHER, for rates without a B<rate> constant.
// Kept apart because the kernel's termios headers clash with <termios.h>.
#pragma once

#include <cstdint>

namespace vardlink::posix {

// Sets input and output speed to `baud`; false with errno set on failure.
bool SetArbitrarySpeed(int fd, uint32_t baud);
// The output speed in bits per second; false with errno set on failure.
bool ReadSpeed(int fd, uint32_t& baud);

}  // namespace vardlink::posix
