// SPDX-License-Identifier: MIT
#include "posix_speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace vardlink::posix {

// Changes or reads a terminal's speed as a plain number through termios2, reading the current
// settings first so that a speed change keeps the others.
bool SetArbitrarySpeed(int fd, uint32_t baud) {
  termios2 t{};
  if (ioctl(fd, TCGETS2, &t) != 0) return false;
  // Input speed has its own code, IBSHIFT bits higher; both become BOTHER so the numeric fields
  // count.
  t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
  t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  t.c_ospeed = baud;
  t.c_ispeed = baud;
  return ioctl(fd, TCSETS2, &t) == 0;
}

bool ReadSpeed(int fd, uint32_t& baud) {
  termios2 t{};
  if (ioctl(fd, TCGETS2, &t) != 0) return false;
  baud = t.c_ospeed;
  return true;
}

}  // namespace vardlink::posix
