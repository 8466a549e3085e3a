// SPDX-License-Identifier: MIT
#include "device_speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace vregister {

// Reads the driver's current settings first, so that only the speed fields change, and writes them
// back with one custom rate for both directions.
bool SetDeviceSpeed(int fd, uint32_t baud) {
  termios2 t{};
  if (ioctl(fd, TCGETS2, &t) != 0) return false;
  t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
  t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  t.c_ospeed = baud;
  t.c_ispeed = baud;
  return ioctl(fd, TCSETS2, &t) == 0;
}

}  // namespace vregister
