// SPDX-License-Identifier: MIT
// Loads vardlink.dll at run time by name and exchanges all 256 byte values
// with the peer on COM1: it sends 0..255 and expects 255..0 back.
#include <windows.h>

#include <cstdint>
#include <cstdio>

namespace {

using OpenFn = int32_t (*)(int32_t);
using SetupFn = int32_t (*)(int32_t, int32_t, int32_t, int32_t, int32_t);
using SendStringFn = void (*)(const uint8_t*, int32_t);
using ReadByteFn = int16_t (*)();
using CloseFn = void (*)();

// Gives null for a missing export, after naming it on standard error, so the caller has to test
// the pointer before calling it.
template <typename F>
F Export(HMODULE dll, const char* name) {
  auto address = reinterpret_cast<void*>(GetProcAddress(dll, name));
  if (!address) std::fprintf(stderr, "vardlink.dll does not export %s\n", name);
  return reinterpret_cast<F>(address);
}

int Exchange(HMODULE dll) {
  const auto open = Export<OpenFn>(dll, "OpenCom232");
  const auto setup = Export<SetupFn>(dll, "SetupCom232");
  const auto send_string = Export<SendStringFn>(dll, "SendString");
  const auto read_byte = Export<ReadByteFn>(dll, "ReadByte");
  const auto close = Export<CloseFn>(dll, "CloseCom232");
  // Tested only after all five look-ups, so one run names every missing export.
  if (!open || !setup || !send_string || !read_byte || !close) return 1;

  if (open(0) == -1) {
    std::fprintf(stderr, "OpenCom232(0) failed\n");
    return 1;
  }
  int failures = 0;
  // A failed set-up counts as one failure but does not stop the exchange, and the port is still
  // closed below.
  if (setup(9600, 8, 1, 0, 1000) != 1) {
    std::fprintf(stderr, "SetupCom232 failed\n");
    failures++;
  }
  uint8_t all[256];
  for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
  send_string(all, 256);
  // The peer answers value v with 255 - v, so byte 0 comes back as 255. Stopping at ten failures
  // keeps a silent peer to about 10 s of 1000 ms time-outs instead of 256 s.
  for (int expected = 255; expected >= 0 && failures < 10; --expected) {
    // Signed 16 bits hold 0..255 as well as -1 for no byte, so a time-out never matches an
    // expected value.
    const int16_t got = read_byte();
    if (got != expected) {
      std::fprintf(stderr, "byte %d from the peer: expected %d, got %d\n", 255 - expected, expected,
                   got);
      failures++;
    }
  }
  close();
  return failures ? 1 : 0;
}

}  // namespace

int main() {
  HMODULE dll = LoadLibraryA("vardlink.dll");
  if (!dll) {
    std::fprintf(stderr, "vardlink.dll not loaded (error %lu)\n", GetLastError());
    return 1;
  }
  const int result = Exchange(dll);
  // The export pointers die with the DLL; they are local to Exchange, which has returned.
  FreeLibrary(dll);
  std::printf(result ? "256-value exchange FAILED\n" : "256 byte values exchanged both ways\n");
  return result;
}
