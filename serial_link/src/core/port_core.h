// SPDX-License-Identifier: MIT
// The port operations behind the exports of the same meaning. The library's
// own layers call these, never the exported names, so that a host program's
// functions of those names cannot take their place.
#pragma once

#include <cstdint>

namespace vardlink {

int32_t OpenPort(int32_t port);  // OpenCom232
int32_t SetupPort(int32_t baud_rate, int32_t data_bits, int32_t stop_bits, int32_t parity,
                  int32_t read_timeout_ms);  // SetupCom232
void ClosePort();                            // CloseCom232
int32_t PurgeReceived();                     // EmptyCom232
bool InRs485Mode();                          // RS485
bool WriteByte(int32_t value);               // SendByte
// SendString; `data` may be null only with a count of 0.
void WriteBytes(const uint8_t* data, int32_t count);
int16_t ReadOneByte();  // ReadByte

// Destroys the open port without a close's waiting. For tests.
void DropPortForTesting();

}  // namespace vardlink
