// SPDX-License-Identifier: MIT
// The five library calls the program makes. The window passes the library
// itself (VardlinkCalls(), beside the window); tests give a recording fake.
#pragma once

#include <cstdint>

namespace skarnel {

class SerialLinkCalls {
 public:
  virtual ~SerialLinkCalls() = default;
  virtual int32_t OpenCom232(int32_t port) = 0;
  virtual int32_t SetupCom232(int32_t baud_rate, int32_t data_bits, int32_t stop_bits,
                              int32_t parity, int32_t read_timeout_ms) = 0;
  virtual void CloseCom232() = 0;
  virtual bool SendByte(int32_t value) = 0;
  virtual void SendString(const uint8_t* data, int32_t count) = 0;
};

}  // namespace skarnel
