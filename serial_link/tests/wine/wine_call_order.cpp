// SPDX-License-Identifier: MIT
// Goes once through the port operations on COM1 (the peer echoes), writing
// "step NAME" to standard error before each, for check_call_order.py, which
// runs it with Wine's relay trace on and checks the system calls that
// vardlink.dll makes within each step. Checks itself what the calls leave in
// the driver that the trace cannot show: the read time-outs.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "vardlink.h"

namespace {

constexpr int32_t kCom1 = 0;
constexpr int32_t kCom1Rs485 = 16;
constexpr int32_t kReadTimeoutMs = 300;

int failures = 0;

void Step(const char* name) {
  std::fprintf(stderr, "step %s\n", name);
  std::fflush(stderr);
}

void Expect(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "wine_call_order: FAILED: %s\n", what);
  std::fflush(stderr);
  ++failures;
}

// The read time-outs in force on the port that OpenCom232 returned.
void ExpectReadTimeouts(int32_t handle, DWORD interval, DWORD multiplier, DWORD constant,
                        const char* what) {
  COMMTIMEOUTS t{};
  const HANDLE native = reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle));
  Expect(GetCommTimeouts(native, &t) != 0, "GetCommTimeouts on the open port");
  Expect(t.ReadIntervalTimeout == interval && t.ReadTotalTimeoutMultiplier == multiplier &&
             t.ReadTotalTimeoutConstant == constant,
         what);
  // Whatever the read does, a write ends.
  Expect(t.WriteTotalTimeoutConstant != 0 || t.WriteTotalTimeoutMultiplier != 0,
         "the write time-outs bound a write");
}

}  // namespace

int main() {
  Step("OpenCom232");
  const int32_t handle = OpenCom232(kCom1);
  Expect(handle != -1, "OpenCom232(0) opens COM1");
  if (handle == -1) return 1;
  // Until the set-up, a read takes what is waiting and does not wait.
  ExpectReadTimeouts(handle, MAXDWORD, 0, 0, "a read does not wait before the set-up");

  Step("SetupCom232");
  Expect(SetupCom232(9600, 8, 1, 0, kReadTimeoutMs) == 1, "SetupCom232 gives 1");
  ExpectReadTimeouts(handle, MAXDWORD, MAXDWORD, kReadTimeoutMs,
                     "a read waits up to the read time-out for its first byte");

  Step("SendByte");
  Expect(SendByte(0x41), "SendByte gives true");

  Step("ReadByte");
  ReadByte();

  Step("EmptyCom232");
  Expect(EmptyCom232() != 0, "EmptyCom232 succeeds");

  Step("CloseCom232");
  CloseCom232();

  Step("OpenCom232(16)");
  Expect(OpenCom232(kCom1Rs485) != -1, "OpenCom232(16) opens COM1");

  Step("SendByte(RS-485)");
  Expect(SendByte(0x42), "SendByte gives true in RS-485 mode");

  Step("CloseCom232(RS-485)");
  CloseCom232();

  Step("end");
  return failures == 0 ? 0 : 1;
}
