/* SPDX-License-Identifier: MIT */
/* Prints the check byte of one DLE-framed message: needs no port. */
#include <stdio.h>
#include <vardlink.h>

int main(void) {
  static const uint8_t frame[] = {0x10, 0x02, 0x41, 0x42, 0x10, 0x10, 0x43, 0x10, 0x03};
  printf("0x%02x\n", CalcChecksum(frame, (int32_t)sizeof frame));
  return 0;
}
