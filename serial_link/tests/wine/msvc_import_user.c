/* SPDX-License-Identifier: MIT
 * A program as an MSVC-style toolchain builds it against vardlink.h and
 * vardlink.lib: it refers to every export (never run; only linked). */
#include "vardlink.h"

static void VARDLINK_CALL Ignore(const char* title, const char* text) {
  (void)title;
  (void)text;
}

int VARDLINK_CALL Entry(void) {
  static uint8_t buffer[VARDLINK_STREAM_BUFFER_SIZE];
  int32_t sum = OpenCom232(0) + SetupCom232(9600, 8, 1, 0, 1000) + EmptyCom232() + RS485() +
                SendByte(0x41) + ReadByte() + SendStream(buffer, 1) + ReadStream(buffer) +
                GetFlowBill(buffer) + RS485_CallECR(0x34) + RS485_CloseECR() +
                CalcChecksum(buffer, 2);
  SendString(buffer, 1);
  VardlinkSetMessagePresenter(Ignore);
  CloseCom232();
  return sum;
}
