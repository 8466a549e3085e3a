/* SPDX-License-Identifier: MIT */
/* Fetches a cash register's journal with GetFlowBill and prints each record
 * as one line of hex bytes, beginning with the type byte.
 *
 *   flow_bill [port-index]     port index 0 is COM1
 *
 * Exit status: 0 at the end of the journal, 1 when the port cannot be
 * opened, 2 when the transfer fails (the result is printed).
 */
#include <stdio.h>
#include <stdlib.h>

#include <vardlink.h>

int main(int argc, char** argv) {
  const int32_t index = argc > 1 ? atoi(argv[1]) : 0;
  if (OpenCom232(index) == -1) return 1; /* the library has shown the reason */
  if (SetupCom232(9600, 8, 1, 0, 1000) != 1) {
    CloseCom232();
    return 1;
  }

  uint8_t record[VARDLINK_RECORD_BUFFER_SIZE];
  int count = 0;
  int32_t n;
  while ((n = GetFlowBill(record)) > 0) {
    for (int32_t i = 0; i < n; ++i) printf(i ? " %02X" : "%02X", record[i]);
    printf("\n");
    ++count;
  }
  CloseCom232();

  if (n < 0) {
    fprintf(stderr, "GetFlowBill failed with %d after %d records\n", (int)n, count);
    return 2;
  }
  fprintf(stderr, "end of journal: %d records\n", count);
  return 0;
}
