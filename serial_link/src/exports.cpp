// SPDX-License-Identifier: MIT
// The library's exported calls: each checks its arguments and calls the
// library's own function. Nothing inside the library calls these names.
#include "block_exchange.h"
#include "checksum.h"
#include "journal.h"
#include "messages.h"
#include "port_core.h"
#include "station_call.h"
#include "vardlink.h"

using namespace vardlink;

namespace {

// The result of GetFlowBill when no record can be fetched.
constexpr int32_t kNoRecord = -1;

}  // namespace

extern "C" {

int32_t OpenCom232(int32_t port) {
  return OpenPort(port);
}

int32_t SetupCom232(int32_t baud_rate, int32_t data_bits, int32_t stop_bits, int32_t parity,
                    int32_t read_timeout_ms) {
  return SetupPort(baud_rate, data_bits, stop_bits, parity, read_timeout_ms);
}

void CloseCom232(void) {
  ClosePort();
}

int32_t EmptyCom232(void) {
  return PurgeReceived();
}

bool RS485(void) {
  return InRs485Mode();
}

bool SendByte(int32_t value) {
  return WriteByte(value);
}

void SendString(const uint8_t* data, int32_t count) {
  if (!data && count > 0) return;  // null with no count is an empty string
  WriteBytes(data, count);
}

int16_t ReadByte(void) {
  return ReadOneByte();
}

int32_t SendStream(const uint8_t* data, uint8_t length) {
  if (!data) return 0;
  return SendBlock(data, length);
}

int32_t ReadStream(uint8_t* buffer) {
  if (!buffer) return 0;
  return ReceiveBlock(buffer);
}

int32_t GetFlowBill(uint8_t* record) {
  if (!record) return kNoRecord;
  return NextJournalRecord(record);
}

int32_t RS485_CallECR(int32_t address) {
  return CallStation(address);
}

int32_t RS485_CloseECR(void) {
  return ReleaseStation();
}

uint8_t CalcChecksum(const uint8_t* frame, int32_t length) {
  if (!frame && length > kChecksumPayloadStart) return 0;
  return FrameChecksum(frame, length);
}

void VardlinkSetMessagePresenter(VardlinkPresenter presenter) {
  SetHostPresenter(presenter);
}

}  // extern "C"
