// SPDX-License-Identifier: MIT
// The five calls, forwarded to the library Vardlink.
#include "vardlink_calls.h"

#include "vardlink.h"

namespace skarnel {
namespace {

// Passes each SerialLinkCalls call straight to the global library function of the same name. The
// leading :: picks that function; without it an override would call itself without end.
class Vardlink final : public SerialLinkCalls {
 public:
  int32_t OpenCom232(int32_t port) override { return ::OpenCom232(port); }
  int32_t SetupCom232(int32_t baud_rate, int32_t data_bits, int32_t stop_bits, int32_t parity,
                      int32_t read_timeout_ms) override {
    return ::SetupCom232(baud_rate, data_bits, stop_bits, parity, read_timeout_ms);
  }
  void CloseCom232() override { ::CloseCom232(); }
  bool SendByte(int32_t value) override { return ::SendByte(value); }
  void SendString(const uint8_t* data, int32_t count) override { ::SendString(data, count); }
};

}  // namespace

SerialLinkCalls& VardlinkCalls() {
  // Built on the first call and shared by every later caller.
  static Vardlink vardlink;
  return vardlink;
}

}  // namespace skarnel
