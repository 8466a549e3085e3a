// SPDX-License-Identifier: MIT
// RS485_CallECR and RS485_CloseECR: purge, send, then exactly one read for
// the station's answer.
#include "station_call.h"

#include "port_core.h"
#include "protocol.h"

namespace vardlink {

uint8_t CallEcrFrame[protocol::kCallFrameSize] = {
    protocol::kStx, 'C', 'a', 'L', 'l', 'E', 'c', 'R', 0x00};

namespace {

constexpr int kAddressOffset = 8;

int32_t AnswerIs(uint8_t expected) {
  return ReadOneByte() == expected ? 1 : 0;
}

}  // namespace

int32_t CallStation(int32_t address) {
  PurgeReceived();  // what came earlier is not the answer
  CallEcrFrame[kAddressOffset] = static_cast<uint8_t>(address);
  WriteBytes(CallEcrFrame, protocol::kCallFrameSize);
  return AnswerIs(protocol::kAck);
}

int32_t ReleaseStation() {
  PurgeReceived();  // what came earlier is not the answer
  WriteByte(protocol::kEot);
  return AnswerIs(protocol::kEot);
}

}  // namespace vardlink
