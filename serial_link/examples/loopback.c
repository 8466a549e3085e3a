// SPDX-License-Identifier: MIT
/* Sends a line through a COM port and reads it back. Run it with a loopback
 * plug on the port (TX joined to RX), or under pty_loopback.py.
 *
 *   loopback [port-index [text]]     port index 0 is COM1
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vardlink.h>

int main(int argc, char** argv) {
  const int32_t index = argc > 1 ? atoi(argv[1]) : 0;
  const char* text = argc > 2 ? argv[2] : "Hello, display";
  const size_t length = strlen(text);

  if (OpenCom232(index) == -1) return 1; /* the library has shown the reason */
  if (SetupCom232(9600, 8, 1, 0, 1000) != 1) {
    CloseCom232();
    return 1;
  }
  SendString((const uint8_t*)text, -1);

  char back[256];
  size_t got = 0;
  while (got < length && got < sizeof back - 1) {
    const int16_t value = ReadByte(); /* -1 after one second of silence */
    if (value < 0) break;
    back[got++] = (char)value;
  }
  back[got] = '\0';
  CloseCom232();

  printf("sent %zu bytes, read back \"%s\"\n", length, back);
  return got == length ? 0 : 2;
}
