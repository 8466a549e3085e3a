// SPDX-License-Identifier: MIT
// Loads vardlink.dll, uses it and unloads it again, CYCLES times (10000 by
// default), as a host that loads it on demand does, and prints what the
// process holds after the first cycle and after the last: the bytes in use
// on every heap, the first free thread-local-storage index and the handle
// count. Fails when any of them grew beyond a small slack, or when a cycle
// cannot load the DLL or find an export.
//
// Every hundredth cycle opens COM1 (the peer echoes), writes, reads the echo
// and closes the port, so that the port's own resources come and go too.
//
//   wine_load_cycles.exe [CYCLES]
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "vardlink.h"

namespace {

// Growth allowed over all cycles: the host's own first-time allocations
// (Wine's loader caches, stdio) settle in the first cycle, before the
// baseline; a leak of a few bytes per cycle already exceeds this.
constexpr SIZE_T kHeapSlackBytes = 16 * 1024;
constexpr DWORD kTlsSlack = 0;
constexpr DWORD kHandleSlack = 2;  // handle values step by 4
constexpr int kPortEvery = 100;

constexpr int kReportEvery = 1000;

struct Holdings {
  SIZE_T heap_bytes = 0;
  DWORD tls_index = 0;
  DWORD handles = 0;
  uintptr_t next_handle = 0;
};

SIZE_T HeapBytesInUse() {
  HANDLE heaps[64];
  const DWORD count = GetProcessHeaps(64, heaps);
  SIZE_T total = 0;
  for (DWORD i = 0; i < count && i < 64; ++i) {
    if (!HeapLock(heaps[i])) continue;
    PROCESS_HEAP_ENTRY entry{};
    while (HeapWalk(heaps[i], &entry)) {
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) total += entry.cbData;
    }
    HeapUnlock(heaps[i]);
  }
  return total;
}

// The lowest free index: it moves up by one for every index left allocated.
DWORD FirstFreeTlsIndex() {
  const DWORD index = TlsAlloc();
  if (index != TLS_OUT_OF_INDEXES) TlsFree(index);
  return index;
}

Holdings Measure() {
  Holdings h;
  h.heap_bytes = HeapBytesInUse();
  h.tls_index = FirstFreeTlsIndex();
  GetProcessHandleCount(GetCurrentProcess(), &h.handles);
  // Wine counts no handles; its next handle value, the lowest free slot,
  // shows a handle left open all the same.
  HANDLE probe = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  h.next_handle = reinterpret_cast<uintptr_t>(probe);
  if (probe) CloseHandle(probe);
  return h;
}

template <typename F>
bool Find(HMODULE dll, const char* name, F& f) {
  f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
  if (!f) std::fprintf(stderr, "wine_load_cycles: no export %s\n", name);
  return f != nullptr;
}

// One load, use and unload; false when the DLL or an export is missing or a
// call gives a wrong result.
bool Cycle(int number) {
  HMODULE dll = LoadLibraryW(L"vardlink.dll");
  if (!dll) {
    std::fprintf(stderr, "wine_load_cycles: cycle %d: LoadLibrary failed, error %lu\n", number,
                 GetLastError());
    return false;
  }
  decltype(&OpenCom232) open = nullptr;
  decltype(&SetupCom232) setup = nullptr;
  decltype(&CloseCom232) close = nullptr;
  decltype(&SendByte) send_byte = nullptr;
  decltype(&ReadByte) read_byte = nullptr;
  decltype(&CalcChecksum) checksum = nullptr;
  bool ok = Find(dll, "OpenCom232", open) && Find(dll, "SetupCom232", setup) &&
            Find(dll, "CloseCom232", close) && Find(dll, "SendByte", send_byte) &&
            Find(dll, "ReadByte", read_byte) && Find(dll, "CalcChecksum", checksum);
  if (ok) {
    const uint8_t frame[] = {0x10, 0x02};
    ok =
        checksum(frame, sizeof frame) == 0x03 && setup(9600, 8, 1, 0, 100) <= 0 && !send_byte(0x55);
    if (ok && number % kPortEvery == 0) {
      ok = open(0) != -1 && setup(9600, 8, 1, 0, 1000) == 1 && send_byte(0x5A) &&
           read_byte() == 0x5A;
      close();
    }
    if (!ok)
      std::fprintf(stderr, "wine_load_cycles: cycle %d: a call gave a wrong result\n", number);
  }
  FreeLibrary(dll);
  return ok;
}

void Print(const char* when, const Holdings& h) {
  std::printf("%-12s heap %10llu bytes, first free TLS index %lu, %lu handles, next handle %#llx\n",
              when, static_cast<unsigned long long>(h.heap_bytes), h.tls_index, h.handles,
              static_cast<unsigned long long>(h.next_handle));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const int cycles = argc > 1 ? std::atoi(argv[1]) : 10000;
  if (cycles < 2) {
    std::fprintf(stderr, "wine_load_cycles: CYCLES must be 2 or more\n");
    return 2;
  }
  if (!Cycle(0)) return 1;
  const Holdings before = Measure();
  Print("after 1", before);
  const DWORD start = GetTickCount();
  for (int i = 1; i < cycles; ++i) {
    if (!Cycle(i)) return 1;
    if (i % kReportEvery == 0) {
      char when[32];
      std::snprintf(when, sizeof when, "after %d", i + 1);
      Print(when, Measure());
    }
  }
  const DWORD ms = GetTickCount() - start;
  const Holdings after = Measure();
  char when[32];
  std::snprintf(when, sizeof when, "after %d", cycles);
  Print(when, after);
  std::printf("%d cycles in %lu ms\n", cycles - 1, ms);

  bool grew = false;
  if (after.heap_bytes > before.heap_bytes + kHeapSlackBytes) {
    std::fprintf(stderr, "wine_load_cycles: the heap grew by %llu bytes\n",
                 static_cast<unsigned long long>(after.heap_bytes - before.heap_bytes));
    grew = true;
  }
  if (after.tls_index > before.tls_index + kTlsSlack) {
    std::fprintf(stderr, "wine_load_cycles: %lu TLS indexes were left allocated\n",
                 after.tls_index - before.tls_index);
    grew = true;
  }
  if (after.handles > before.handles + kHandleSlack ||
      after.next_handle > before.next_handle + 4 * kHandleSlack) {
    std::fprintf(stderr, "wine_load_cycles: handles were left open\n");
    grew = true;
  }
  return grew ? 1 : 0;
}
